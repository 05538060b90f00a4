// The Unity Ads client: initialisation, then loading and showing ad units,
// with the game as the listener of each.
//
// Threads: the initialisation and load callbacks, and the show failure, may
// come on a thread other than the main thread; the show start, click and
// complete callbacks come on the main thread (the rewarded completion grants
// the reward on the spot). Operations may be called from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marksman::platform {

enum class UnityAdsInitializationError { Unknown = 0, InternalError = 1, InvalidArgument = 2, AdBlockerDetected = 3 };
enum class UnityAdsLoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class UnityAdsShowError {
  Unknown,
  NotInitialized,
  NotReady,
  VideoPlayerError,
  InvalidArgument,
  NoConnection,
  AlreadyShowing,
  InternalError,
  Timeout,
};
enum class UnityAdsShowCompletionState { Skipped = 0, Completed = 1, Unknown = 2 };

/// The names the client gives its error kinds ("INTERNAL_ERROR", "NO_FILL", ...).
std::string_view ToString(UnityAdsInitializationError error);
std::string_view ToString(UnityAdsLoadError error);
std::string_view ToString(UnityAdsShowError error);
std::string_view ToString(UnityAdsShowCompletionState state);
std::optional<UnityAdsInitializationError> ParseUnityAdsInitializationError(std::string_view name);

class UnityAdsInitializationListener {
 public:
  virtual ~UnityAdsInitializationListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(UnityAdsInitializationError error, const std::string& message) = 0;
};

class UnityAdsLoadListener {
 public:
  virtual ~UnityAdsLoadListener() = default;
  virtual void OnUnityAdsAdLoaded(const std::string& adUnitId) = 0;
  virtual void OnUnityAdsFailedToLoad(const std::string& adUnitId, UnityAdsLoadError error,
                                      const std::string& message) = 0;
};

class UnityAdsShowListener {
 public:
  virtual ~UnityAdsShowListener() = default;
  virtual void OnUnityAdsShowFailure(const std::string& adUnitId, UnityAdsShowError error,
                                     const std::string& message) = 0;
  virtual void OnUnityAdsShowStart(const std::string& adUnitId) = 0;
  virtual void OnUnityAdsShowClick(const std::string& adUnitId) = 0;
  virtual void OnUnityAdsShowComplete(const std::string& adUnitId, UnityAdsShowCompletionState state) = 0;
};

class UnityAdsClient {
 public:
  virtual ~UnityAdsClient() = default;
  virtual bool IsInitialized() const = 0;
  /// Exactly one of the listener's two callbacks follows.
  virtual void Initialize(const std::string& gameId, bool testMode, UnityAdsInitializationListener* listener) = 0;
  virtual void Load(const std::string& adUnitId, UnityAdsLoadListener* listener) = 0;
  virtual void Show(const std::string& adUnitId, UnityAdsShowListener* listener) = 0;
  /// No callback reaches `listener` (the listening object itself, whichever of
  /// the listener interfaces it was passed as) after this returns; one running
  /// on another thread is waited for. A listener calls it before it goes away.
  virtual void ForgetListener(const void* listener) = 0;
};

}  // namespace marksman::platform
