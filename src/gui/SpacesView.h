#pragma once

#include "SpaceMenu.h"
#include "SpacePictures.h"
#include "state/StoredShape.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's view of the reverb's four spaces, laid over the knob area. From the top: a
    heading with "Back" and the chosen space's name ("Hall", or "Hall: Chapel.wav"); a row per
    space with its name, what it plays ("Built-in" or the file's name) and its decay time (T30),
    whose light shows that Time plays it and whose accent bar that it is the chosen one; a large
    picture of the chosen space as it will sound (each channel's waveform and the energy decay
    over them, its length and T30 in a band of their own) with its "Load..." button and, while it
    plays a user's file, "Use built-in" beside it; below, the chosen space's shape, one control
    per setting, which the picture follows as it moves, and "Reset". A click anywhere on a row
    chooses its space; a file dropped on a row loads into that row's space, and the row lights
    while a file it takes is held over it. A number is also typed into a shape box, and a text
    that reads as none is refused with its reason on the line under the controls. "Back" or
    Escape closes the view.

    The view keeps the keyboard to itself while it is open: it hands its focus to its first
    control, and Tab and Shift+Tab go round its own controls in reading order (Back, the rows,
    the picture's buttons, the shape's controls and their boxes, Reset), never to the panel's
    behind it. Every control is named for screen readers and has a tooltip: its name, its value
    where it has one, and what it does.

    The pictures are made only while the view is shown: it makes its SpacePictures when it
    opens and destroys them when it closes.

    Thread: message thread. */
class SpacesView : public juce::Component,
                   private juce::ChangeListener
{
public:
    class Row;
    class Picture;
    class ShapeSlider;
    class ShapeSwitch;

    SpacesView (juce::AudioProcessorValueTreeState& state, UserSpaces& spaces, SpaceMenu& menu);
    ~SpacesView() override;

    /** Called when the user closes the view. */
    std::function<void()> onClose;

    /** The space the heading, the picture, its buttons and the shape's controls show. */
    int getSelectedSpace() const noexcept { return selectedSpace; }
    void selectSpace (int space);

    /** What the heading says: "Hall", or "Hall: Chapel.wav". */
    const juce::String& getHeading() const noexcept { return heading; }

    Row& getRow (int space) { return *rows[(size_t) space]; }
    const Picture& getPictureView() const noexcept { return *picture; }

    /** The space's latest picture; an empty one while the view is closed or before it is drawn. */
    const SpacePicture& getPicture (int space) const;

    /** Whether a picture asked for has not arrived yet; never while the view is closed. */
    bool isDrawing() const { return pictures != nullptr && pictures->isBusy(); }

    /** The control of a setting of the selected space's shape, by its key's name. */
    juce::Component* getShapeControl (const juce::String& keyName);

    /** The slider of a numeric setting, by its key's name; nullptr for a switch or an unknown name. */
    ShapeSlider* getShapeSlider (const juce::String& keyName);

    juce::Button& getBackButton() noexcept { return backButton; }
    juce::Button& getLoadButton() noexcept { return loadButton; }
    juce::Button& getBuiltInButton() noexcept { return builtInButton; }
    juce::Button& getResetButton() noexcept { return resetButton; }

    /** The line under the shape's controls that says why a typed text was refused. */
    const juce::Label& getTypingProblemLine() const noexcept { return typingProblemLine; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showSpaces();
    void showLight (float time);
    void showPicture();
    void showShape();
    void shapeControlChanged();
    void showTypingProblem (const juce::String& problem);

    UserSpaces& spaces;
    juce::AudioProcessorValueTreeState& valueTreeState;
    SpaceMenu& spaceMenu;
    std::unique_ptr<SpacePictures> pictures; // while the view is shown
    int selectedSpace = 0;
    juce::String heading;
    bool showingShape = false; // set while the controls are being set from the shape, not by the user

    juce::TextButton backButton { "Back" };
    std::array<std::unique_ptr<Row>, UserSpaces::numSpaces> rows;
    std::unique_ptr<Picture> picture;
    juce::TextButton loadButton { "Load..." }, builtInButton { "Use built-in" };
    // One per setting, in the order of StoredShape::keys: a slider for a number, a switch for a switch.
    std::vector<std::unique_ptr<ShapeSlider>> sliders;
    std::vector<std::unique_ptr<ShapeSwitch>> switches;
    std::vector<std::unique_ptr<juce::Label>> sliderLabels;
    juce::TextButton resetButton { "Reset" };
    juce::Label typingProblemLine;
    juce::ParameterAttachment timeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpacesView)
};

/** One space in the view's list, a button that chooses it: see SpacesView.

    Thread: message thread. */
class SpacesView::Row : public juce::Button,
                        public juce::FileDragAndDropTarget
{
public:
    Row (int space, SpaceMenu& menu);

    int getSpace() const noexcept { return space; }

    /** Shows what the space plays: the name of a user's file (empty for the built-in response)
        and its decay time (0 while not measured). */
    void showSource (const juce::String& fileName, double decaySeconds);

    /** What the row says of its source: "Built-in" or the file's name. */
    const juce::String& getSourceText() const noexcept { return source; }
    const juce::String& getDecayText() const noexcept { return decayText; }

    void setChosen (bool chosen);
    bool isChosen() const noexcept { return getToggleState(); }
    void setLit (bool lit);
    bool isLit() const noexcept { return lit; }

    /** Whether a file the row would take is being dragged over it. */
    bool isDropTarget() const noexcept { return dropTarget; }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
    void setDropTarget (bool isTarget);

    const int space;
    SpaceMenu& spaceMenu;
    juce::String source, decayText;
    bool lit = false;
    bool dropTarget = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};

/** The chosen space's picture: each channel's waveform in a lane of its own, the energy decay in
    dB over them, and above them a band with the shaped length and the T30, which the curves
    never enter.

    Thread: message thread. */
class SpacesView::Picture : public juce::Component
{
public:
    Picture();

    void setPicture (const SpacePicture& picture);
    const SpacePicture& getPicture() const noexcept { return picture; }

    /** What the band says: "length 2.50 s" and "T30 1.7 s"; empty before the first picture. */
    juce::String getLengthText() const;
    juce::String getDecayText() const;

    /** Where the curves are drawn, below the band. */
    juce::Rectangle<float> getCurveArea() const;

    void paint (juce::Graphics&) override;

private:
    SpacePicture picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Picture)
};

/** A number of the chosen space's shape: a horizontal slider with a box on its right that shows
    the value as StoredShape::textOf writes it. The box also takes a typed value, read by
    StoredShape::readTyped (its unit and usual multiples; Length also takes "all") and clamped
    into the key's range; a text that reads as no number leaves the value as it was and keeps the
    reason, which the box's tooltip adds and onTypingProblem passes on. With the slider focused,
    the arrow keys step it by a hundredth of its travel (a thousandth with Shift), Page Up and
    Page Down by a tenth, Home and End go to its ends.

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
    void lookAndFeelChanged() override;

    const StoredShape::Key& key;
    juce::String typingProblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeSlider)
};

/** An on/off setting of the chosen space's shape: a tick box with the setting's title, drawn in
    the view's own type and colours, whose tooltip says whether it is on.

    Thread: message thread. */
class SpacesView::ShapeSwitch : public juce::ToggleButton
{
public:
    explicit ShapeSwitch (const StoredShape::Key& key);

    const StoredShape::Key& getKey() const noexcept { return key; }

    juce::String getTooltip() override;

private:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    const StoredShape::Key& key;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeSwitch)
};
