#pragma once
/// The output-file flow's dialogs as the user meets them: the toolkit's save
/// dialog (which asks nothing about existing files itself and makes the
/// chosen file's folder the current one) and centred message boxes. They
/// belong to the dialog kept on top that shows (Inspect Toolpath), so that
/// they open above it; else the toolkit picks their parent.
///
/// Thread rules: GUI thread; every call is modal.

#include "post/PostFileChooser.h"

class WxPostDialogs : public PostDialogs
{
public:
    SaveAnswer ShowSaveDialog(const SaveRequest& request) override;
    int AskOkCancel(const std::wstring& message, const std::wstring& caption) override;
    void ShowMessage(const std::wstring& message, const std::wstring& caption) override;
};

/// The dialogs the G-code output asks through: the toolkit's, or those
/// installed by `SetPostDialogs`.
PostDialogs& GetPostDialogs();
/// Puts `dialogs` (not owned; null restores the toolkit's) in place of the
/// toolkit's, so that a test scripts the save dialog of the whole road: the
/// toolkit's native save dialog cannot be answered without being shown.
void SetPostDialogs(PostDialogs* dialogs);
