// The overwrite policy of an installation: what happens to a file that is
// there, given the answers so far and the answer to its own question.
#include <gtest/gtest.h>

#include <vector>

#include "modules/installation.h"

namespace wiz {
namespace {

const char* Name(OverwritePolicy policy) {
  switch (policy) {
    case OverwritePolicy::kAsk: return "ask";
    case OverwritePolicy::kYesToAll: return "Yes to All";
    case OverwritePolicy::kNoToAll: return "No to All";
  }
  return "?";
}

TEST(OverwritePolicy, EachAnswerDecidesThisFileAndTheToAllAnswersTheLaterOnes) {
  using A = OverwriteAnswer;
  using P = OverwritePolicy;
  struct Case {
    const char* name;
    P before;
    A answer;   // what the user would answer if asked
    bool asked;
    bool overwritten;
    P after;
  } cases[] = {
      {"Yes", P::kAsk, A::Yes, true, true, P::kAsk},
      {"Yes to All", P::kAsk, A::YesToAll, true, true, P::kYesToAll},
      {"No", P::kAsk, A::No, true, false, P::kAsk},
      {"No to All", P::kAsk, A::NoToAll, true, false, P::kNoToAll},
      {"window closed from its title bar", P::kAsk, A::Closed, true, false, P::kAsk},
      {"after Yes to All, never asked", P::kYesToAll, A::No, false, true, P::kYesToAll},
      {"after Yes to All, never asked (No to All)", P::kYesToAll, A::NoToAll, false, true, P::kYesToAll},
      {"after No to All, never asked", P::kNoToAll, A::Yes, false, false, P::kNoToAll},
      {"after No to All, never asked (Yes to All)", P::kNoToAll, A::YesToAll, false, false, P::kNoToAll},
  };
  for (const Case& c : cases) {
    OverwritePolicy policy = c.before;
    int asked = 0;
    const bool overwritten = DecideOverwrite(policy, [&] {
      ++asked;
      return c.answer;
    });
    EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
    EXPECT_EQ(overwritten, c.overwritten) << c.name;
    EXPECT_EQ(policy, c.after) << c.name << ": policy " << Name(policy) << ", expected " << Name(c.after);
  }
}

// The answers for a run of files, one decision after another on the same
// policy: what each file gets and how often the user is asked.
TEST(OverwritePolicy, ARunOfFilesAsksUntilAnAnswerForAll) {
  using A = OverwriteAnswer;
  struct Case {
    const char* name;
    std::vector<A> answers;
    std::vector<bool> overwritten;  // four files, in order
    size_t asked;
  } cases[] = {
      {"yes, no, yes, no", {A::Yes, A::No, A::Yes, A::No}, {true, false, true, false}, 4},
      {"no, then yes to all", {A::No, A::YesToAll}, {false, true, true, true}, 2},
      {"yes, then no to all", {A::Yes, A::NoToAll}, {true, false, false, false}, 2},
      {"closed, then yes to all", {A::Closed, A::YesToAll}, {false, true, true, true}, 2},
  };
  for (const Case& c : cases) {
    OverwritePolicy policy = OverwritePolicy::kAsk;
    size_t asked = 0;
    std::vector<bool> overwritten;
    for (int file = 0; file < 4; ++file) {
      overwritten.push_back(DecideOverwrite(policy, [&] { return c.answers.at(asked++); }));
    }
    EXPECT_EQ(overwritten, c.overwritten) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

}  // namespace
}  // namespace wiz
