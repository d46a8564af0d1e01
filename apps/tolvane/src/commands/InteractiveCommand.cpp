#include "commands/InteractiveCommand.h"

#include "controller/ControllerShell.h"
#include "view/GLEngine.h"
#include "view/Scene.h"

#include <utility>

CInteractiveCommand::CInteractiveCommand(int32_t availability, const char* name)
    : CCAMCommand(availability, name, false)
{}

CInteractiveCommand::~CInteractiveCommand()
{
    // The view must not keep calling a command that is gone.
    if (m_interacting) ReleaseViewInput();
}

void CInteractiveCommand::Stop()
{
    if (!m_interacting) return;
    m_cancelled = true;
    CancelInteraction();
    // Whatever the command's own cancel did, the loop must return.
    EndInteraction();
}

void CInteractiveCommand::StartInteraction(bool fromAbove)
{
    m_interacting = true;
    m_cancelled = false;
    if (fromAbove) ShowViewFromAbove();
}

bool CInteractiveCommand::RunInteraction(const std::function<bool()>& alsoWhile)
{
    RunModalLoop([this, &alsoWhile] { return m_interacting && (!alsoWhile || alsoWhile()); });
    return !m_cancelled;
}

void CInteractiveCommand::EndInteraction()
{
    m_interacting = false;
    ReleaseViewInput();
    ClosePrompt();
    ClearOverlays();
    RedrawView();
}

void CInteractiveCommand::CancelInteraction()
{
    EndInteraction();
}

void CInteractiveCommand::TakeViewInput()
{
    if (CGLEngine* engine = ViewEngine()) engine->SetUICallback(this);
}

void CInteractiveCommand::ReleaseViewInput()
{
    if (CGLEngine* engine = ViewEngine(); engine && engine->GetUICallback() == this)
        engine->SetUICallback(nullptr);
}

void CInteractiveCommand::ShowPrompt(wxTopLevelWindow* prompt, bool atWindowCorner)
{
    ClosePrompt();
    m_prompt = prompt;
    if (!prompt) return;
    // The corner inside the main window's border and below its menus: at
    // the window's own position the prompt covered its title and menus.
    if (atWindowCorner)
        if (const wxWindow* window = GetShellWindow()) prompt->Move(window->ClientToScreen(wxPoint(0, 0)));
    prompt->Show();
}

void CInteractiveCommand::ClosePrompt()
{
    wxTopLevelWindow* prompt = m_prompt.get();
    m_prompt = nullptr;
    if (!prompt) return;
    // Top-level windows are deleted once pending events ran, so a prompt
    // may be closed from inside its own handlers.
    prompt->Hide();
    prompt->Destroy();
}

void CInteractiveCommand::SetOverlay(std::size_t slot, std::shared_ptr<tl::scene_object> overlay)
{
    if (slot >= m_overlays.size()) m_overlays.resize(slot + 1);
    m_overlays[slot] = std::move(overlay);
}

std::shared_ptr<tl::scene_object> CInteractiveCommand::GetOverlay(std::size_t slot) const
{
    return slot < m_overlays.size() ? m_overlays[slot] : nullptr;
}

void CInteractiveCommand::ClearOverlays()
{
    m_overlays.clear();
}

CGLEngine* CInteractiveCommand::ViewEngine()
{
    if (ControllerShell* frame = GetWindowShell()) return frame->GetGLEngine();
    return GetCurrentGLEngine();
}

void CInteractiveCommand::RedrawView()
{
    RefreshShellView();
}

void CInteractiveCommand::ShowViewFromAbove()
{
    if (CGLEngine* engine = ViewEngine()) engine->ResetView();
    if (ControllerShell* frame = GetWindowShell()) {
        frame->FitToWindow();
        frame->RefreshView();
    }
}
