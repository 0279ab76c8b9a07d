// Test doubles for the archive module: a library that answers from a list of
// entry names and a progress display, both writing one shared event log.
#pragma once

#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modules/archive.h"

namespace archive_test {

using EventLog = std::vector<std::string>;

struct RecordingLibrary final : wiz::ArchiveLibrary {
  explicit RecordingLibrary(EventLog& log) : log(log) {}

  EventLog& log;
  std::vector<std::string> entries;
  std::set<std::string> failing;            // operations whose call cannot be made
  std::set<std::string> refusedEntries;     // ZIPExtract answers 0 for these
  std::optional<int32_t> openAnswer;        // ZIPOpen's answer instead of 1
  std::optional<int32_t> countWithoutOpen;  // what ZIPGetFileCount says after a failed ZIPOpen
  // Replaces the default ZIPGetFile answer (entries[index] and its length).
  std::function<std::optional<int32_t>(int32_t, char*)> getFile;
  // Runs inside every call, e.g. to look at the progress window meanwhile.
  std::function<void(const std::string&)> onCall;
  bool opened = false;

  std::optional<int32_t> Answer(const std::string& event, const std::string& op, int32_t result) {
    if (onCall) onCall(op);
    if (failing.count(op)) {
      log.push_back(event + " failed");
      return std::nullopt;
    }
    log.push_back(event);
    return result;
  }

  std::optional<int32_t> Test() override { return Answer("ZIPTest", "ZIPTest", 1); }
  std::optional<int32_t> Open(const std::string& path) override {
    auto r = Answer("ZIPOpen(" + path + ")", "ZIPOpen", openAnswer.value_or(1));
    opened = r == 1;
    return r;
  }
  std::optional<int32_t> GetFileCount() override {
    const int32_t count = opened ? static_cast<int32_t>(entries.size()) : countWithoutOpen.value_or(0);
    return Answer("ZIPGetFileCount", "ZIPGetFileCount", count);
  }
  std::optional<int32_t> GetFile(int32_t index, char* buffer) override {
    if (onCall) onCall("ZIPGetFile");
    if (failing.count("ZIPGetFile")) {
      log.push_back("ZIPGetFile failed");
      return std::nullopt;
    }
    if (getFile) return getFile(index, buffer);
    if (index < 0 || index >= static_cast<int32_t>(entries.size())) return -1;
    const std::string& name = entries[static_cast<size_t>(index)];
    std::memcpy(buffer, name.data(), name.size());
    return static_cast<int32_t>(name.size());
  }
  std::optional<int32_t> Extract(const std::string& name, const std::string& out) override {
    return Answer("ZIPExtract(" + name + " -> " + out + ")", "ZIPExtract", refusedEntries.count(name) ? 0 : 1);
  }
  std::optional<int32_t> Close() override { return Answer("ZIPClose", "ZIPClose", 1); }
  std::optional<int32_t> Create(const std::string& path, int32_t mode) override {
    return Answer("ZIPCreate(" + path + ", " + std::to_string(mode) + ")", "ZIPCreate", 1);
  }
  std::optional<int32_t> Add(const std::string& file, const std::string& entry) override {
    return Answer("ZIPAdd(" + file + " as " + entry + ")", "ZIPAdd", 1);
  }
  std::optional<int32_t> CloseNew() override { return Answer("ZIPCloseNew", "ZIPCloseNew", 1); }
};

struct RecordingDisplay final : wiz::ProgressDisplay {
  explicit RecordingDisplay(EventLog& log) : log(log) {}
  EventLog& log;
  std::vector<int> percents;
  std::vector<std::string> texts;

  void Show() override { log.push_back("show"); }
  void setStatus(int percent, const std::string& text) override {
    percents.push_back(percent);
    texts.push_back(text);
    log.push_back("status " + std::to_string(percent) + " " + text);
  }
  void Unload() override { log.push_back("unload"); }
};

}  // namespace archive_test
