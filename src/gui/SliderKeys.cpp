/*
 * Looks a key press up in a small table of keys and moves, once presses held with Ctrl, Cmd or Alt
 * have been turned away.
 */
#include "SliderKeys.h"

namespace SliderKeys
{
std::optional<Move> moveFor (const juce::KeyPress& key, double fineStep, double step, double coarseStep)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return std::nullopt;

    // Shift only changes the step of the arrows; the page keys, Home and End give the same move
    // with or without it.
    const auto arrowStep = modifiers.isShiftDown() ? fineStep : step;
    const std::pair<int, Move> moves[] {
        { juce::KeyPress::upKey, { arrowStep } },
        { juce::KeyPress::rightKey, { arrowStep } },
        { juce::KeyPress::downKey, { -arrowStep } },
        { juce::KeyPress::leftKey, { -arrowStep } },
        { juce::KeyPress::pageUpKey, { coarseStep } },
        { juce::KeyPress::pageDownKey, { -coarseStep } },
        { juce::KeyPress::homeKey, { 0.0, Move::End::start } },
        { juce::KeyPress::endKey, { 0.0, Move::End::end } },
    };
    for (const auto& [keyCode, move] : moves)
        if (key.getKeyCode() == keyCode)
            return move;
    return std::nullopt;
}
} // namespace SliderKeys
