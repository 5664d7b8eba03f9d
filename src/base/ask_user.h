#pragma once
// How the core asks the user a question in the middle of its work, such as whether existing
// files may be overwritten. The GUI shows a message box; the command-line tool answers from its
// options, since it may run with no one at the terminal.

#include <string>

namespace mevrada {

class AskUser
{
public:
    virtual ~AskUser() = default;

    // Shows text with OK and Cancel; true for OK.
    virtual bool Confirm(const std::string& text) = 0;
};

// Answers every question with the same reply (the command-line tool's --force, for example).
class FixedAnswer final : public AskUser
{
public:
    explicit FixedAnswer(bool answer) : m_answer(answer) {}
    bool Confirm(const std::string&) override { return m_answer; }

private:
    bool m_answer;
};

} // namespace mevrada
