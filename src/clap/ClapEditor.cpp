/*
 * Embeds a JUCE editor in a window supplied by a CLAP host and keeps their sizes in step. The
 * constructor puts the editor inside a holder component, and setParent attaches that holder to the
 * host's native window. Sizes arrive in window units, so sizeFor divides them by the scale and
 * applies the editor's constrainer. A resize of the editor comes back through
 * componentMovedOrResized, which fits the holder and, unless the host began it, asks the host to
 * follow.
 */
#include "ClapEditor.h"

#include "ClapHostExtension.h"

#include <cmath>
#include <cstring>

const char* ClapEditor::windowApi() noexcept
{
   #if JUCE_WINDOWS
    return CLAP_WINDOW_API_WIN32;
   #else
    return CLAP_WINDOW_API_X11;
   #endif
}

bool ClapEditor::canRunIn (const clap_host_t& host, const char* api, bool isFloating)
{
    if (isFloating || api == nullptr || std::strcmp (api, windowApi()) != 0)
        return false;
   #if JUCE_LINUX || JUCE_BSD
    // Without the host's fds and timers nothing would run the window's events.
    return ClapEventLoop::canRun (host);
   #else
    juce::ignoreUnused (host);
    return true;
   #endif
}

ClapEditor::ClapEditor (juce::AudioProcessor& processorToShow, const clap_host_t& hostToAsk)
    :
   #if JUCE_LINUX || JUCE_BSD
      hostLoop (hostToAsk),
   #endif
      processor (processorToShow), host (hostToAsk)
{
    hostGui = hostExtension<clap_host_gui_t> (host, CLAP_EXT_GUI);

    // A processor may return no editor; setParent, show, hide and the size calls then answer
    // false.
    editor.reset (processor.createEditorIfNeeded());
    holder.setOpaque (true);
    if (editor != nullptr)
    {
        holder.addAndMakeVisible (*editor);
        holder.setSize (editor->getWidth(), editor->getHeight());
        editor->addComponentListener (this);
    }
}

ClapEditor::~ClapEditor()
{
    // Listening stops first, so no callback reaches this object while the holder and the editor
    // are taken down.
    if (editor != nullptr)
        editor->removeComponentListener (this);
    holder.removeFromDesktop();
    editor.reset();
}

bool ClapEditor::setParent (const clap_window_t& window)
{
    // The api string tells which member of the window union is filled in, so it is checked before
    // that member is read.
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, windowApi()) != 0)
        return false;

   #if JUCE_WINDOWS
    auto* parent = window.win32;
   #else
    auto* parent = (void*) window.x11;
   #endif
    holder.addToDesktop (0, parent);
    holder.setVisible (true);
    return holder.isOnDesktop();
}

bool ClapEditor::setScale (double newScale)
{
    // sizeFor divides by the scale, so zero, negative and non-finite values must never be stored.
    if (editor == nullptr || ! std::isfinite (newScale) || newScale <= 0.0)
        return false;
    scale = newScale;
    editor->setScaleFactor ((float) scale);
    return true;
}

bool ClapEditor::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;
    // Bounds in the parent include the scale transform: an editor 400 wide at scale 1.5 reports
    // 600.
    const auto bounds = editor->getBoundsInParent();
    width = (uint32_t) bounds.getWidth();
    height = (uint32_t) bounds.getHeight();
    return true;
}

bool ClapEditor::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool ClapEditor::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    if (! canResize())
        return false;

    hints = {};
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    if (const auto* constrainer = editor->getConstrainer(); constrainer != nullptr && constrainer->getFixedAspectRatio() > 0.0)
    {
        hints.preserve_aspect_ratio = true;
        // The ratio goes out as whole numbers over 1000: 1.5 becomes 1500 to 1000.
        hints.aspect_ratio_width = (uint32_t) std::lround (constrainer->getFixedAspectRatio() * 1000.0);
        hints.aspect_ratio_height = 1000;
    }
    return true;
}

// Needs a non-null editor, which callers ensure through canResize. Sides are capped at 65536
// before conversion; at scale 1.5, 900 becomes 600.
juce::Rectangle<int> ClapEditor::sizeFor (uint32_t width, uint32_t height) const
{
    // The host's sizes are the window's; the editor's own are before its scale.
    auto wanted = juce::Rectangle<int> ((int) std::lround ((double) std::min (width, 1u << 16) / scale),
                                        (int) std::lround ((double) std::min (height, 1u << 16) / scale));
    // The flags name the bottom and right edges as the ones being dragged, so the top left corner
    // stays put.
    if (auto* constrainer = editor->getConstrainer())
        constrainer->checkBounds (wanted, editor->getLocalBounds(), juce::Rectangle<int> (1 << 16, 1 << 16), false, false, true, true);
    return wanted;
}

bool ClapEditor::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;
    const auto adjusted = sizeFor (width, height);
    width = (uint32_t) std::lround (adjusted.getWidth() * scale);
    height = (uint32_t) std::lround (adjusted.getHeight() * scale);
    return true;
}

bool ClapEditor::setSize (uint32_t width, uint32_t height)
{
    if (! canResize())
        return false;
    // setSize calls componentMovedOrResized before it returns; the flag stops that call from
    // sending the host's own resize back as a request.
    const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
    const auto size = sizeFor (width, height);
    editor->setSize (size.getWidth(), size.getHeight());
    return true;
}

bool ClapEditor::show()
{
    holder.setVisible (true);
    return editor != nullptr;
}

bool ClapEditor::hide()
{
    holder.setVisible (false);
    return editor != nullptr;
}

void ClapEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized || editor == nullptr)
        return;
    const auto bounds = editor->getBoundsInParent();
    holder.setSize (bounds.getWidth(), bounds.getHeight());
    if (! resizingForHost && hostGui != nullptr)
        hostGui->request_resize (&host, (uint32_t) bounds.getWidth(), (uint32_t) bounds.getHeight());
}

void ClapEditor::onFd (int fd)
{
   #if JUCE_LINUX || JUCE_BSD
    hostLoop.onFd (fd);
   #else
    juce::ignoreUnused (fd);
   #endif
}

void ClapEditor::onTimer (clap_id id)
{
   #if JUCE_LINUX || JUCE_BSD
    if (hostLoop.isOwnTimer (id))
        messageLoop.processPendingEvents();
   #else
    juce::ignoreUnused (id);
   #endif
}
