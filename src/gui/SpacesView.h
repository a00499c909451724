#pragma once

#include "SpaceMenu.h"
#include "SpacePictures.h"
#include "state/StoredShape.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's view of the reverb's four spaces, laid over the knob area: a row per space with
    its name, its source, a picture of its response as it will sound (each channel's waveform and
    the energy decay in dB, with the decay time it measures), a load (or a file dropped on the
    row, which lights while a file it takes is held over it) and the way back to the built-in
    response; the rows Time plays are lit. Below them, the shape of the chosen space, one control
    per setting, which the picture follows as it moves; a number is also typed into its box, and
    a text that reads as none is refused with its reason on the line under the controls.
    "Back" or Escape closes the view.

    The view keeps the keyboard to itself while it is open: it hands its focus to its first
    control, and Tab and Shift+Tab go round its own controls in reading order (Back, each row's
    buttons, the shape's controls and their boxes, Reset), never to the panel's behind it. Every
    control is named for screen readers and has a tooltip: its name, its value where it has one,
    and what it does. The pictures are drawn from data SpacePictures prepares off the message
    thread.

    Thread: message thread. */
class SpacesView : public juce::Component,
                   private juce::Timer
{
public:
    class Row;
    class ShapeSlider;

    SpacesView (const std::atomic<float>& time, juce::AudioProcessorValueTreeState& state, UserSpaces& spaces, SpaceMenu& menu);
    ~SpacesView() override;

    /** Called when the user closes the view. */
    std::function<void()> onClose;

    /** The space whose shape the controls below the rows show. */
    int getSelectedSpace() const noexcept { return selectedSpace; }
    void selectSpace (int space);

    Row& getRow (int space) { return *rows[(size_t) space]; }
    const SpacePictures& getPictures() const noexcept { return pictures; }

    /** The control of a setting of the selected space's shape, by its key's name. */
    juce::Component* getShapeControl (const juce::String& keyName);

    /** The slider of a numeric setting, by its key's name; nullptr for a switch or an unknown name. */
    ShapeSlider* getShapeSlider (const juce::String& keyName);

    juce::Button& getBackButton() noexcept { return backButton; }
    juce::Button& getResetButton() noexcept { return resetButton; }

    /** The line under the shape's controls that says why a typed text was refused. */
    const juce::Label& getTypingProblemLine() const noexcept { return typingProblemLine; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void showShape();
    void shapeControlChanged();
    void showTypingProblem (const juce::String& problem);

    const std::atomic<float>& time;
    UserSpaces& spaces;
    SpaceMenu& spaceMenu;
    SpacePictures pictures;
    int selectedSpace = 0;
    bool showingShape = false; // set while the controls are being set from the shape, not by the user

    juce::TextButton backButton { "Back" };
    std::array<std::unique_ptr<Row>, UserSpaces::numSpaces> rows;
    juce::Label shapeTitle;
    juce::TextButton resetButton { "Reset" };
    // One per setting, in the order of StoredShape::keys: a slider for a number, a toggle for a switch.
    std::vector<std::unique_ptr<ShapeSlider>> sliders;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    std::vector<std::unique_ptr<juce::Label>> sliderLabels;
    juce::Label typingProblemLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpacesView)
};

/** One space in the view: see SpacesView. */
class SpacesView::Row : public juce::Component,
                        public juce::FileDragAndDropTarget
{
public:
    Row (int space, SpaceMenu& menu, std::function<void()> onSelect);

    /** Shows the space's latest picture. */
    void setPicture (const SpacePicture& picture);
    const SpacePicture& getPicture() const noexcept { return picture; }

    void setSelected (bool selected);
    void setLit (bool lit);
    bool isLit() const noexcept { return lit; }

    /** What the row says of its source, as it shows it. */
    juce::String getSourceText() const { return picture.source; }

    juce::Button& getNameButton() noexcept { return nameButton; }
    juce::Button& getLoadButton() noexcept { return loadButton; }
    juce::Button& getBuiltInButton() noexcept { return builtInButton; }

    /** Whether a file the row would take is being dragged over it. */
    bool isDropTarget() const noexcept { return dropTarget; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    juce::Rectangle<float> pictureArea() const;
    void setDropTarget (bool isTarget);

    const int space;
    SpaceMenu& spaceMenu;
    SpacePicture picture;
    bool lit = false;
    bool dropTarget = false;
    juce::TextButton nameButton, loadButton { "Load..." }, builtInButton { "Built-in" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};

/** A number of the chosen space's shape: a horizontal slider with a box on its right that shows
    the value in its key's unit. The box also takes a typed value, read in that unit with its
    usual multiples (TypedValue; Length also takes "all") and clamped into the key's range; a
    text that reads as no number leaves the value as it was and keeps the reason, which the box's
    tooltip adds and onTypingProblem passes on. With the slider focused, the arrow keys step it by
    a hundredth of its travel (a thousandth with Shift), Page Up and Page Down by a tenth, Home
    and End go to its ends.

    Thread: message thread. */
class SpacesView::ShapeSlider : public juce::Slider
{
public:
    explicit ShapeSlider (const StoredShape::Key& key);

    const StoredShape::Key& getKey() const noexcept { return key; }

    /** The box the value shows in, as the user reads it and types into it. */
    juce::Label* getValueBox() const;

    /** Shows a value the shape holds, text and tooltip included, without telling anyone. */
    void showValue (double value);

    /** Why the text typed last was refused; empty once a typed or moved value is taken. */
    const juce::String& getTypingProblem() const noexcept { return typingProblem; }
    void forgetTypingProblem();

    /** Called with the reason when a typed text is refused, and with an empty one when a typed
        text is taken. */
    std::function<void (const juce::String& problem)> onTypingProblem;

    bool keyPressed (const juce::KeyPress&) override;

private:
    void valueChanged() override;
    double readTypedText (const juce::String& text);
    void setTypingProblem (const juce::String& problem);
    void describe();

    const StoredShape::Key& key;
    juce::String typingProblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeSlider)
};
