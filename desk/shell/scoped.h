// Small guards: a flag held up, or a counter raised, for as long as the guard lives.
#pragma once

namespace tsrdesk::shell {

class ScopedFlag {
  public:
    explicit ScopedFlag(bool& flag) : flag_(&flag), previous_(flag) { flag = true; }
    ~ScopedFlag() { *flag_ = previous_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

  private:
    bool* flag_;
    bool previous_;
};

class ScopedCount {
  public:
    explicit ScopedCount(int& count) : count_(&count) { ++count; }
    ~ScopedCount() { --*count_; }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

  private:
    int* count_;
};

}  // namespace tsrdesk::shell
