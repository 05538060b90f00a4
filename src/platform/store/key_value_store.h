// The persistent key-value store: 32-bit integers and floats under text keys,
// kept in one SQLite file (WAL journal). Every set is committed at once, so
// nothing is lost when the process is killed; reads come from memory.
//
// A file that cannot be opened as a store is moved aside with a time stamp,
// one log line says so, and the store starts empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace marksman::platform {

class KeyValueStore {
 public:
  /// Opens (or creates) the store at `file`. An empty path keeps it in memory only.
  explicit KeyValueStore(const std::filesystem::path& file);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  /// The value under `key`; 0 when absent or stored as a float.
  std::int32_t GetInt(std::string_view key) const;
  void SetInt(std::string_view key, std::int32_t value);
  /// The value under `key`; 0.0 when absent or stored as an integer.
  float GetFloat(std::string_view key) const;
  void SetFloat(std::string_view key, float value);
  bool HasKey(std::string_view key) const;

  /// Every key with its value as text, sorted by key (dumps, tests).
  std::vector<std::pair<std::string, double>> Entries() const;
  struct Entry {
    bool isFloat = false;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
  };
  std::vector<std::pair<std::string, Entry>> TypedEntries() const;

  const std::filesystem::path& file() const { return file_; }
  /// Where a damaged file was moved on opening, if it was.
  const std::filesystem::path& movedAside() const { return movedAside_; }

 private:
  bool Open(const std::filesystem::path& file);
  void Close();
  void Write(std::string_view key, const Entry& entry);

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> values_;
  std::filesystem::path file_;
  std::filesystem::path movedAside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

/// The running engine's store.
KeyValueStore& Store();

}  // namespace marksman::platform
