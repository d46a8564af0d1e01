#pragma once
/// `CInteractiveCommand`: the base of a command that, while it runs, lets the
/// user work in the 3-D view. Such a command runs one interaction: it starts
/// it (optionally looking at the part from above), shows a modeless prompt
/// beside the view, draws overlays, takes the view's mouse and keys as its
/// `UICallback`, and handles events in its own loop until the interaction
/// ends. Ending it, however that comes about (the prompt's Done or Cancel, a
/// key, the application shutting down), takes the same way out: the view's
/// input goes back to the camera, the prompt is destroyed, every overlay is
/// released and the view is redrawn.
///
/// One interaction at a time: an interactive command may not nest, so the
/// controller refuses any other such command while one runs.
///
/// Ownership: the interaction owns its prompt (destroyed through the toolkit,
/// so that it may end from inside the prompt's own handlers) and its
/// overlays; helpers the command runs the interaction with (a picker) put
/// theirs in through the public members below. The main window may take the
/// prompt down with it: the command then sees no prompt.
/// Thread rules: user-interface thread only.

#include "controller/CAMCommand.h"
#include "view/UICallback.h"

#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CGLEngine;
namespace tl {
class scene_object;
}

class CInteractiveCommand : public CCAMCommand, public UICallback
{
public:
    /// Registers the command under `name` (see `CCAMCommand`), as one that
    /// may not nest.
    CInteractiveCommand(int32_t availability, const char* name);
    /// Gives the view's input back when an interaction still runs.
    ~CInteractiveCommand() override;

    /// The application shuts down: a running interaction is cancelled
    /// (`CancelInteraction`), so its loop returns; nothing when none runs.
    void Stop() override;

    /// True from `StartInteraction` until the interaction ends.
    bool IsInteracting() const { return m_interacting; }

    // ---- The prompt ------------------------------------------------------
    /// Makes `prompt` (a new top-level window, parented to the main window)
    /// the interaction's prompt and shows it, with `atWindowCorner` at the
    /// top-left corner of the main window's client area (inside its border,
    /// below its menus), else where it was made. A prompt shown
    /// before is destroyed first.
    void ShowPrompt(wxTopLevelWindow* prompt, bool atWindowCorner);
    /// The prompt shown now; null when none, or when the main window took it
    /// down.
    wxTopLevelWindow* GetPromptWindow() const { return m_prompt.get(); }
    /// Hides and destroys the prompt; nothing when none is shown.
    void ClosePrompt();

    // ---- The overlays ----------------------------------------------------
    /// Puts `overlay` (null: none) in slot `slot` in place of what was
    /// there; the view draws it while the slot holds it.
    void SetOverlay(std::size_t slot, std::shared_ptr<tl::scene_object> overlay);
    /// The overlay in slot `slot`; null when none.
    std::shared_ptr<tl::scene_object> GetOverlay(std::size_t slot) const;
    /// Releases every overlay.
    void ClearOverlays();

protected:
    /// Begins the interaction. With `fromAbove` the view looks straight down
    /// on the part, fitted (`ShowViewFromAbove`). Takes no input yet.
    void StartInteraction(bool fromAbove);
    /// Handles events until the interaction ends or `alsoWhile` (when given)
    /// answers false; it is asked before every event. False when the
    /// interaction was cancelled from outside (`Stop`), true otherwise.
    bool RunInteraction(const std::function<bool()>& alsoWhile = {});
    /// Ends the interaction: gives the view's input back, destroys the
    /// prompt, releases every overlay and redraws the view. May be called
    /// again, and from inside the prompt's or the view's handlers.
    void EndInteraction();
    /// Called when the interaction is cancelled from outside (the
    /// application shuts down). Commands drop what the user has not accepted
    /// here; the default only ends the interaction.
    virtual void CancelInteraction();

    /// Installs this command as the view's callback.
    void TakeViewInput();
    /// Removes this command as the view's callback; nothing when another
    /// one is installed.
    void ReleaseViewInput();

    /// The main window's view; without a main window (tests that drive a
    /// view of their own), the engine made last; null when there is none.
    static CGLEngine* ViewEngine();
    /// Redraws the main window's view.
    static void RedrawView();
    /// Looks straight down on the part and fits it into the view.
    static void ShowViewFromAbove();

private:
    bool m_interacting = false;
    bool m_cancelled = false;
    // Weak: the main window takes its child windows with it when it goes.
    wxWeakRef<wxTopLevelWindow> m_prompt;
    std::vector<std::shared_ptr<tl::scene_object>> m_overlays;
};
