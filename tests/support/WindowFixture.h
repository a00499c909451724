#pragma once

#include "PluginProcessor.h"
#include "gui/MarovinePanel.h"
#include "gui/PluginEditor.h"
#include "support/HomeFolder.h"

#include <gtest/gtest.h>

/** A processor with its window open at the design size, and a folder of the test's own for the
    files it writes, removed afterwards. Controls are found through the editor's and the panel's
    named accessors, never by child index.

    Thread: message thread. */
struct WindowFixture : testing::Test
{
    void SetUp() override
    {
        folder.createDirectory();
        editor = std::make_unique<MarovineVerbAudioProcessorEditor> (processor);
    }

    void TearDown() override
    {
        editor.reset();
        folder.deleteRecursively();
    }

    MarovinePanel& panel() { return editor->getPanel(); }

    /** Puts the window on the screen, where its controls can take the keyboard focus. */
    void showWindow()
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    RotaryKnob& knob (const juce::Identifier& parameterId)
    {
        auto* found = panel().findKnob (parameterId);
        if (found == nullptr)
            throw std::runtime_error ("no knob for " + parameterId.toString().toStdString());
        return *found;
    }

    juce::RangedAudioParameter& parameter (const juce::Identifier& parameterId)
    {
        return *processor.parameterState.getParameter (parameterId.toString());
    }

    /** The parameter's value in its own unit. */
    float valueOf (const juce::Identifier& parameterId)
    {
        return processor.parameterState.getRawParameterValue (parameterId.toString())->load();
    }

    /** Writes a file into the test's folder. */
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** The message loop until done, for work that takes seconds (a long file read, shaped and
        drawn; anything under the sanitizers). */
    template <typename Condition>
    static bool waitUntil (Condition done)
    {
        for (int round = 0; round < 6000 && ! done(); ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return done();
    }

    const juce::File folder = temporaryHomeFolder().getNonexistentChildFile ("window", "", false);
    MarovineVerbAudioProcessor processor;
    std::unique_ptr<MarovineVerbAudioProcessorEditor> editor;
};
