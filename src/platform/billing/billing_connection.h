// Keeps the billing client connected: connects, and when the store's service
// is unavailable (or the connection drops) tries again after a delay that
// doubles on every failure, 1 s up to 30 s of real time, as a phone's billing
// library asks of its callers.
//
//   connection.Connect([this] { QueryProducts(); });  // once
//   connection.Tick(Time::RealTime());                // every frame
//
// Main thread only, like the client's callbacks.
#pragma once

#include <functional>
#include <memory>

#include "platform/billing/billing_client.h"

namespace marksman::platform {

class BillingConnection {
 public:
  /// Seconds of real time before the first retry; doubled after each failure.
  static constexpr double kFirstRetryDelay = 1.0;
  /// Seconds: the longest wait between two tries.
  static constexpr double kMaxRetryDelay = 30.0;

  explicit BillingConnection(BillingClient& client);
  ~BillingConnection();
  BillingConnection(const BillingConnection&) = delete;
  BillingConnection& operator=(const BillingConnection&) = delete;

  /// Starts connecting; `onConnected` runs every time a try succeeds (the first
  /// connection and each one after a drop).
  void Connect(std::function<void()> onConnected);
  /// Once a frame, with the engine's real time: starts a retry that is due.
  void Tick(double realNow);

  bool connected() const;
  /// Tries made so far.
  int attempts() const;
  /// Real time of the next try, when one is waiting.
  double nextTryAt() const;
  /// The answer to the latest try.
  BillingResult lastResult() const;

 private:
  struct State;
  void Try();

  BillingClient& client_;
  std::shared_ptr<State> state_;
};

}  // namespace marksman::platform
