/*
 * Runs a retry loop over a BillingClient. Connect installs the drop listener and makes the first
 * try; a failed answer only notes when the next one is due, and Tick starts it once that time has
 * come. The state sits in a shared_ptr that the client's callbacks hold weakly, so an answer
 * arriving after destruction finds nothing to change.
 */
#include "platform/billing/billing_connection.h"

#include <algorithm>

#include "platform/core/log.h"

namespace marksman::platform {

struct BillingConnection::State {
  std::function<void()> onConnected;
  bool started = false;
  bool connecting = false;
  bool connected = false;
  int attempts = 0;
  double delay = kFirstRetryDelay;
  // Time of the latest Tick. An answer carries no time of its own, so waits are counted from here.
  double now = 0.0;
  /// < 0: no try waiting.
  double nextTryAt = -1.0;
  BillingResult last{BillingResponse::ServiceUnavailable, "not connected yet"};
};

BillingConnection::BillingConnection(BillingClient& client) : client_(client), state_(std::make_shared<State>()) {}

BillingConnection::~BillingConnection() {
  // The client's callbacks hold the state weakly: nothing runs after this.
  client_.SetDisconnectedListener(nullptr);
}

void BillingConnection::Connect(std::function<void()> onConnected) {
  state_->onConnected = std::move(onConnected);
  // A later call only swaps the callback; the loop already running goes on.
  if (state_->started) return;
  state_->started = true;
  std::weak_ptr<State> weak = state_;
  client_.SetDisconnectedListener([this, weak] {
    auto s = weak.lock();
    if (!s) return;
    Log("billing: the connection to the store went away; connecting again");
    s->connected = false;
    s->delay = kFirstRetryDelay;
    Try();
  });
  Try();
}

void BillingConnection::Try() {
  State& s = *state_;
  // A drop reported while a try is under way must not start a second one.
  if (s.connecting) return;
  s.connecting = true;
  s.nextTryAt = -1.0;
  ++s.attempts;
  std::weak_ptr<State> weak = state_;
  client_.StartConnection([weak](const BillingResult& result) {
    auto st = weak.lock();
    if (!st) return;
    st->connecting = false;
    st->last = result;
    if (result.ok()) {
      st->connected = true;
      st->delay = kFirstRetryDelay;
      if (st->onConnected) st->onConnected();
      return;
    }
    LogWarning("billing: cannot connect to the store (" + std::string(ToString(result.response)) + ": " +
               result.message + "); trying again in " + std::to_string(static_cast<int>(st->delay)) + " s");
    // The waits run 1, 2, 4, 8, 16 and then 30 s, as doubling 16 gives 32 and the cap cuts it. A
    // first failure at 10.0 is retried at 11.0.
    st->nextTryAt = st->now + st->delay;
    st->delay = std::min(st->delay * 2.0, kMaxRetryDelay);
  });
}

void BillingConnection::Tick(double realNow) {
  state_->now = realNow;
  // The small slack counts a time that falls short by a rounding error as due.
  if (state_->nextTryAt >= 0.0 && realNow + 1e-9 >= state_->nextTryAt) Try();
}

// IsReady also catches a connection closed with EndConnection, which this state never hears of.
bool BillingConnection::connected() const { return state_->connected && client_.IsReady(); }
int BillingConnection::attempts() const { return state_->attempts; }
double BillingConnection::nextTryAt() const { return state_->nextTryAt; }
BillingResult BillingConnection::lastResult() const { return state_->last; }

}  // namespace marksman::platform
