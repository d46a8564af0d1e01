/*
 * Stands in for the person at the dialogs: a test queues answers in the two deques, each dialog
 * that needs an answer takes the next one from the front, and what was shown is appended to the
 * vectors for checking afterwards.
 */
#pragma once
// The output-file flow's dialogs answered from a script, recording what they
// showed.

#include "post/PostFileChooser.h"

#include <deque>
#include <string>
#include <vector>

namespace post_test {

class ScriptedDialogs : public PostDialogs
{
public:
    SaveAnswer ShowSaveDialog(const SaveRequest& request) override
    {
        requests.push_back(request);
        // An exhausted script does not fail the test: a default SaveAnswer goes back here, and
        // kCancel in AskOkCancel.
        if (saves.empty()) return {};
        SaveAnswer answer = saves.front();
        saves.pop_front();
        return answer;
    }
    int AskOkCancel(const std::wstring& message, const std::wstring& caption) override
    {
        questions.push_back(caption + L": " + message);
        if (replies.empty()) return kCancel;
        const int reply = replies.front();
        replies.pop_front();
        return reply;
    }
    void ShowMessage(const std::wstring& message, const std::wstring& caption) override
    {
        messages.push_back(caption + L": " + message);
    }

    std::deque<SaveAnswer> saves;
    std::deque<int> replies;
    std::vector<SaveRequest> requests;
    std::vector<std::wstring> questions;
    std::vector<std::wstring> messages;
};

} // namespace post_test
