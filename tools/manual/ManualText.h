#pragma once

#include <juce_core/juce_core.h>

/** The manual's text: the source with its markers replaced by what the plug-in itself says.
      @VERSION@, @PRODUCT@, @COMPANY@   the version, product and company names
      @RANGE:<parameter ID>@            the parameter's range, units and default, from its
                                         description, in an element whose id is range-<parameter ID>
      @PARAMETERS@                       the table of every control: title, host name, range and
                                         default, what it does
      @PRESETS@                          a line per factory preset: what it sets away from the defaults
      @SHAPE_KEYS@                       the table of a space's shape settings
      @BUILT_IN_FILES@                   the built-in responses' files, which every instance writes
                                         into the user folder, each with its size
      @BUILT_IN_SIZE@                    their size in all
      @RENDER_HELP@                      the render tool's --help text, from a file
    A marker that names nothing is an error, so that the manual never describes what is not there.

    Thread: the tool's main thread. */
namespace marovine::manual
{
juce::String expandText (const juce::String& source, const juce::String& renderHelp);
}
