#pragma once
/// The output-file flow's dialogs as the user meets them: the toolkit's save
/// dialog (which asks nothing about existing files itself and makes the
/// chosen file's folder the current one) and centred message boxes without
/// a parent.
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
