#pragma once

#include "SpaceMenu.h"
#include "state/SpacePictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's view of the reverb's four spaces, laid over the knob area: a row per space with
    its name, its source, a picture of its response as it will sound (each channel's waveform and
    the energy decay in dB, with the decay time it measures), a load (or a file dropped on the
    row) and the way back to the built-in response; the rows Time plays are lit. Below them, the
    shape of the chosen space, one control per setting, which the picture follows as it moves.
    "Back" or Escape closes the view.

    Every control is reached with Tab and named for screen readers. The pictures are drawn from
    data SpacePictures prepares off the message thread.

    Thread: message thread. */
class SpacesView : public juce::Component,
                   private juce::Timer
{
public:
    class Row;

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

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void showShape();
    void shapeControlChanged();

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
    std::vector<std::unique_ptr<juce::Slider>> sliders;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    std::vector<std::unique_ptr<juce::Label>> sliderLabels;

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

    juce::Button& getLoadButton() noexcept { return loadButton; }
    juce::Button& getBuiltInButton() noexcept { return builtInButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    juce::Rectangle<float> pictureArea() const;

    const int space;
    SpaceMenu& spaceMenu;
    SpacePicture picture;
    bool lit = false;
    juce::TextButton nameButton, loadButton { "Load..." }, builtInButton { "Built-in" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};
