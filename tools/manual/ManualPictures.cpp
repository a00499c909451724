/*
 * Produces the manual's pictures by running the real plug-in editor and taking snapshots of it.
 * One editor goes through a fixed sequence: the settled panel, the Time knob's menu, then the view
 * of the spaces with a generated response loaded. Much of this finishes asynchronously, so each of
 * these snapshots follows a wait that runs the message loop until the wanted state is visible. The
 * dialogs and the signal-flow diagram need no such wait and are drawn afterwards. Failures are
 * thrown as ToolError.
 */
#include "ManualPictures.h"

#include "PluginProcessor.h"
#include "gui/MarovinePanel.h"
#include "gui/PanelDesign.h"
#include "gui/PresetDialogs.h"
#include "render/ToolSupport.h"
#include "state/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace marovine::manual
{
namespace
{
using tools::ToolError;

void writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream opens an existing file at its end, so without the delete a new picture
    // would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        throw ToolError ("cannot write " + file.getFullPathName());
}

// Runs the message loop until done says so, for at most ten seconds.
template <typename Condition>
void waitFor (const char* what, Condition done)
{
    // 1000 rounds of 10 ms make the ten seconds. The condition is tested before each round, so one
    // that already holds costs no wait; it is called repeatedly and must not change anything.
    for (int round = 0; round < 1000 && ! done(); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Tested once more, so a condition met during the last round still counts as success.
    if (! done())
        throw ToolError (juce::String ("timed out waiting for ") + what);
}

// Finds an open popup menu by the name JUCE gives its window. Null means no menu is open, which
// the wait for closing relies on.
juce::Component* menuWindow()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* component = juce::Desktop::getInstance().getComponent (i); component->getName() == "menu")
            return component;
    return nullptr;
}

// A decaying noise written as a WAV, for the view to show a file of the user's.
juce::File writeResponse (const juce::File& folder)
{
    const auto file = folder.getChildFile ("Stone church.wav");
    // 96000 frames at 48 kHz are 2 s. The envelope falls from 0.8 by exp(-3.5 t), so at the end it
    // is down by exp(-7), about 61 dB.
    juce::AudioBuffer<float> response (2, 96000);
    // The fixed seed gives the same samples, and so the same waveform in the picture, on each run.
    juce::Random random (3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (channel, i, (2.0f * random.nextFloat() - 1.0f) * 0.8f * std::exp (-3.5f * (float) i / 48000.0f));
    file.deleteFile();
    // The writer takes over the stream and completes the WAV header when it is destroyed, so the
    // file is ready once this function has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples()))
        throw ToolError ("cannot write " + file.getFullPathName());
    return file;
}

// The stages in the order the signal chain runs them, the dry path joining at the blend.
juce::Image signalFlow()
{
    const juce::StringArray stages { "Drive", "High-pass", "Pre-delay", "Reverb (Time)", "Low-pass", "Width", "Blend", "Output" };
    constexpr int scale = 2, boxWidth = 96, boxHeight = 40, gap = 22, top = 60, left = 70;
    // With eight stages this is 140 + 768 + 154 = 1062 units, or 2124 pixels after scaling. Adding
    // a stage widens the image by itself.
    const auto width = left * 2 + stages.size() * boxWidth + (stages.size() - 1) * gap;
    juce::Image image (juce::Image::ARGB, width * scale, 170 * scale, true);
    juce::Graphics g (image);
    // From here on coordinates are in unscaled units.
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.fillAll (juce::Colour (0xff16171a));
    g.setFont (15.0f);

    const auto boxAt = [&] (int index) { return juce::Rectangle<float> ((float) (left + index * (boxWidth + gap)), (float) top, (float) boxWidth, (float) boxHeight); };
    const auto arrow = [&] (juce::Point<float> from, juce::Point<float> to)
    {
        juce::Path line;
        line.addArrow ({ from, to }, 1.6f, 8.0f, 7.0f);
        g.fillPath (line);
    };
    g.setColour (juce::Colour (0xffc8c8c8));
    g.drawText ("In", juce::Rectangle<float> (8.0f, (float) top, (float) left - 30.0f, (float) boxHeight), juce::Justification::centred);
    g.drawText ("Out", juce::Rectangle<float> ((float) width - left + 22.0f, (float) top, (float) left - 30.0f, (float) boxHeight), juce::Justification::centred);
    for (int index = 0; index < stages.size(); ++index)
    {
        const auto box = boxAt (index);
        g.setColour (juce::Colour (0xff26272c));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (PanelDesign::accentColour);
        g.drawRoundedRectangle (box, 6.0f, 1.5f);
        g.setColour (juce::Colours::white);
        g.drawFittedText (stages[index], box.toNearestInt().reduced (4), juce::Justification::centred, 2);
        // Set last in each round, because the arrow below and everything drawn after the loop use
        // this grey.
        g.setColour (juce::Colour (0xffc8c8c8));
        // The first arrow has no box before it and starts 22 units left of the first one, which
        // matches the gap between boxes.
        const auto from = index == 0 ? juce::Point<float> ((float) left - 22.0f, box.getCentreY()) : boxAt (index - 1).getCentre().withX (boxAt (index - 1).getRight());
        arrow (from, box.getCentre().withX (box.getX()));
    }
    arrow (boxAt (stages.size() - 1).getCentre().withX (boxAt (stages.size() - 1).getRight()), { (float) width - left + 22.0f, boxAt (0).getCentreY() });

    // The dry sound goes round the effects to the blend.
    const auto blend = boxAt (stages.indexOf ("Blend"));
    // Leaves the input at x 30, drops to y 140, below the boxes, and runs right to the middle of
    // the Blend box at x 826, where an arrow leads up into it. The box is found by its text, so a
    // renamed stage must be renamed in the lookup too.
    juce::Path dry;
    dry.startNewSubPath ((float) left - 40.0f, (float) top + boxHeight / 2.0f);
    dry.lineTo ((float) left - 40.0f, (float) top + boxHeight + 40.0f);
    dry.lineTo (blend.getCentreX(), (float) top + boxHeight + 40.0f);
    g.strokePath (dry, juce::PathStrokeType (1.6f));
    arrow ({ blend.getCentreX(), (float) top + boxHeight + 40.0f }, { blend.getCentreX(), blend.getBottom() });
    g.drawText ("dry", juce::Rectangle<float> ((float) left, (float) top + boxHeight + 42.0f, 200.0f, 20.0f), juce::Justification::centredLeft);
    return image;
}
} // namespace

void writePictures (const juce::File& folder)
{
    if (! folder.createDirectory())
        throw ToolError ("cannot create " + folder.getFullPathName());

    // The file of the user's is made here; the build runs the tool under a home of its own, where
    // the plug-in's user folders go.
    const auto home = juce::File::createTempFile ("manual-files");
    // createTempFile only picks an unused name; the folder itself is made here.
    home.createDirectory();

    {
        // The block ends the editor and then the processor before the temporary folder is deleted,
        // since the processor loads a file from it. The editor is declared second so that it goes
        // first, as JUCE requires.
        MarovineVerbAudioProcessor processor;
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // Relies on the panel being the editor's first child. A missing child or one of another
        // type gives null and the error below.
        auto* panel = dynamic_cast<MarovinePanel*> (editor->getChildComponent (0));
        if (panel == nullptr)
            throw ToolError ("the editor holds no panel");
        // The editor itself is laid out at twice the design size, which is why its snapshots use
        // scale 1 while the menu and dialogs use 2.
        editor->setSize (PanelDesign::designWidth * 2, PanelDesign::designHeight * 2);
        editor->setVisible (true);
        editor->addToDesktop (0);
        const auto snapshot = [&] { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); };
        // The panel as a user first sees it settled: the caption under Time with the decay time
        // measured off the message thread.
        waitFor ("the caption's decay time", [&] { return panel->getSpaceCaption().getDecaySeconds() > 0.0; });
        writePng (snapshot(), folder.getChildFile ("panel.png"));

        // The Time knob's menu, as a right click shows it, with the panel around it.
        auto& timeKnob = *panel->findKnob (Parameters::ids.Time);
        timeKnob.showMenuAtKnob (timeKnob.createMenu());
        waitFor ("the Time knob's menu", [] { auto* menu = menuWindow(); return menu != nullptr && menu->isShowing() && ! menu->getBounds().isEmpty(); });
        auto* menu = menuWindow();
        writePng (menu->createComponentSnapshot (menu->getLocalBounds(), true, 2.0f), folder.getChildFile ("time-menu.png"));
        // The menu's window goes away only as messages are handled, hence the wait before the view
        // changes.
        juce::PopupMenu::dismissAllActiveMenus();
        waitFor ("the menu to close", [] { return menuWindow() == nullptr; });

        // The view of the spaces, a file of the user's in the hall, shaped, as Time plays it.
        constexpr int hall = 3;
        const auto response = writeResponse (home);
        if (const auto result = processor.userSpaces->loadNow (hall, response); result.failed())
            throw ToolError (result.getErrorMessage());
        processor.userSpaces->setShape (hall, { .fadeInMs = 15.0f, .fadeOutPercent = 40.0f });
        // The value is normalised from 0 to 1, not a time. The wait below needs the hall's row to
        // be lit at this setting.
        processor.parameterState.getParameter (Parameters::ids.Time.toString())->setValueNotifyingHost (0.9f);
        panel->showSpaces (true);
        panel->getSpacesView().selectSpace (hall);
        // Waveforms alone are not enough, since they could come from before the new file and
        // shape. The wait also needs drawing to be finished, the hall's row to name the new file,
        // and that row to be lit.
        waitFor ("the pictures of the spaces", [&]
        {
            auto& view = panel->getSpacesView();
            for (int space = 0; space < UserSpaces::numSpaces; ++space)
                if (view.getPicture (space).waveforms.empty())
                    return false;
            return ! view.isDrawing() && view.getRow (hall).getSourceText().startsWith (response.getFileName()) && view.getRow (hall).isLit();
        });
        writePng (snapshot(), folder.getChildFile ("spaces.png"));
        // Taken off the desktop while both the editor and its processor still exist.
        editor->removeFromDesktop();
    }

    // Takes each dialog as a temporary, which lives just long enough for its snapshot to be
    // written.
    const auto writeDialog = [&folder] (PresetDialog&& dialog, const char* name)
    { writePng (dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 2.0f), folder.getChildFile (name)); };
    writeDialog (CreatePresetWindow(), "preset-dialog.png");
    writeDialog (CreateDeleteAlertWindow(), "delete-dialog.png");
    writePng (signalFlow(), folder.getChildFile ("signal-flow.png"));
    // Runs after the block above has closed, so the processor that loaded the response is already
    // gone.
    home.deleteRecursively();
}
} // namespace marovine::manual
