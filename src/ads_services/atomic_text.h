// A text written whole on one thread and read on another without a lock: the
// remote configuration's links are copied on the online services' worker
// thread and read on the main thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace marksman {

class AtomicText {
 public:
  AtomicText() : value_(std::make_shared<const std::string>()) {}
  AtomicText(const AtomicText&) = delete;
  AtomicText& operator=(const AtomicText&) = delete;

  std::string load(std::memory_order order = std::memory_order_seq_cst) const { return *value_.load(order); }
  void store(std::string text, std::memory_order order = std::memory_order_seq_cst) {
    value_.store(std::make_shared<const std::string>(std::move(text)), order);
  }
  AtomicText& operator=(std::string text) {
    store(std::move(text));
    return *this;
  }
  operator std::string() const { return load(); }

 private:
  std::atomic<std::shared_ptr<const std::string>> value_;
};

}  // namespace marksman
