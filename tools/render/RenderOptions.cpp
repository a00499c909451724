/*
 * Parses the render tool's arguments into a RenderOptions and builds the help text.
 * parseRenderOptions walks the arguments once, sorting them into files and options, and hands
 * compound values to the small parsers above it. Repeatable options are appended in command-line
 * order, which later code relies on to let the last one win. Parameter IDs and values stay text
 * for the renderer to resolve, whereas spaces and shape keys are looked up here in the tables of
 * UserSpaces and StoredShape. Malformed input throws a ToolError, so no half-filled options reach
 * the caller.
 */
#include "RenderOptions.h"

#include "ToolSupport.h"
#include "state/TypedValue.h"
#include "state/UserSpaces.h"

#include <cmath>
#include <limits>

namespace marovine::render
{
namespace
{
using tools::ToolError;

int parseBlockSize (const juce::String& text)
{
    const auto value = TypedValue::readNumber (text).value;
    // The empty reading is ruled out first, as the later tests dereference it. The limits are
    // compared as doubles, so 10000000000 is refused before the cast to int could overflow.
    if (! value.has_value() || *value != std::floor (*value) || *value < 1.0 || *value > RenderOptions::largestBlockSize)
        throw ToolError ("block size must be a whole number from 1 to " + juce::String (RenderOptions::largestBlockSize)
                         + ", got \"" + text + "\"");
    return (int) *value;
}

Setting parseSetting (const juce::String& text)
{
    // Without an "=" this returns the whole text, so the test below looks for the character
    // itself. Splitting at the first "=" keeps later ones in the value: "A=b=c" gives ID "A" and
    // value "b=c". An empty value passes here and is left to the parameter's own reader.
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    if (! text.containsChar ('=') || id.isEmpty())
        throw ToolError ("--set takes ID=VALUE, got \"" + text + "\"");
    return { id, text.fromFirstOccurrenceOf ("=", false, false).trim() };
}

// ID=SECONDS:VALUE,SECONDS:VALUE,... as points of one parameter; the values stay text, for the
// renderer to check as --set's.
std::vector<AutomationPoint> parseAutomation (const juce::String& text)
{
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto list = text.fromFirstOccurrenceOf ("=", false, false).trim();
    if (! text.containsChar ('=') || id.isEmpty() || list.isEmpty())
        throw ToolError ("--automate takes ID=SECONDS:VALUE,SECONDS:VALUE,...; got \"" + text + "\"");

    std::vector<AutomationPoint> points;
    // Splits at each comma, with no quoting, so a value cannot contain one. Empty pieces are kept:
    // the trailing comma in "0:60," yields an empty second point, which fails the colon test
    // below.
    for (const auto& point : juce::StringArray::fromTokens (list, ",", {}))
    {
        if (! point.containsChar (':'))
            throw ToolError ("--automate " + text + ": point \"" + point + "\" is not SECONDS:VALUE");

        const auto timeText = point.upToFirstOccurrenceOf (":", false, false).trim();
        const auto seconds = TypedValue::readNumber (timeText).value;
        if (! seconds.has_value() || *seconds < 0.0)
            throw ToolError ("--automate " + text + ": time \"" + timeText + "\" is not a number of seconds, 0 or more");

        // Each point carries its own copy of the ID, because the renderer sorts the points of all
        // parameters together by time. "Highpass=0:60,0.5:400" becomes 0 s with "60" and 0.5 s
        // with "400", both for Highpass. Points keep the order given; they are not sorted here.
        points.push_back ({ *seconds, { id, point.fromFirstOccurrenceOf (":", false, false).trim() } });
    }
    return points;
}

// The space of that name, or nothing.
std::optional<int> findSpace (const juce::String& name)
{
    // The result is the position in this table, which the rest of the tool uses as the space's
    // number. Only the typed name is trimmed and lower-cased, so " Hall " finds "hall", and the
    // table's entries must be lower case to be found at all.
    const auto& names = UserSpaces::spaceNames;
    const auto found = std::find_if (names.begin(), names.end(), [&] (const char* spaceName) { return name.trim().toLowerCase() == spaceName; });
    return found != names.end() ? std::optional<int> ((int) std::distance (names.begin(), found)) : std::nullopt;
}

juce::String spaceNameList()
{
    const auto& names = UserSpaces::spaceNames;
    return juce::StringArray (names.data(), (int) names.size()).joinIntoString (", ");
}

ImpulseChoice parseImpulseChoice (const juce::String& text)
{
    // Splits at the first "=", so a file name may contain more of them. Unlike the space's name,
    // the file text is not trimmed, since blanks can belong to a path. The file itself is opened
    // later, when the processor is configured.
    const auto space = findSpace (text.upToFirstOccurrenceOf ("=", false, false));
    const auto fileText = text.fromFirstOccurrenceOf ("=", false, false);
    if (! text.containsChar ('=') || ! space.has_value() || fileText.isEmpty())
        throw ToolError ("--impulse takes SPACE=FILE with SPACE one of " + spaceNameList() + "; got \"" + text + "\"");
    return { *space, tools::fileFromArgument (fileText) };
}

// Whether a value read for the key lies in its range as the state keeps it, in a float: "0.05" is
// the shortest length, though the double it reads as lies just below the float 0.05.
bool isInRange (const StoredShape::Key& key, double value)
{
    // A key without a number description has no numeric range to test, so whatever was read for it
    // passes.
    if (key.number == nullptr)
        return true;
    // The clamp comes before the cast because converting a double beyond float's limits is
    // undefined. 1e300 becomes the largest float and is then compared with the key's range like
    // any other value.
    const auto kept = (float) juce::jlimit ((double) std::numeric_limits<float>::lowest(), (double) std::numeric_limits<float>::max(), value);
    return kept >= key.range.minimum && kept <= key.range.maximum;
}

// A shape key's line in the help: "length: 0.05 s to all, default all".
juce::String shapeKeyLine (const StoredShape::Key& key)
{
    return juce::String (key.name) + ": " + StoredShape::rangeText (key) + ", default " + StoredShape::textOf (key, StoredShape::defaultOf (key));
}

// SPACE:KEY=VALUE,KEY=VALUE,... as settings of one space's shape.
std::vector<ShapeSetting> parseShape (const juce::String& text)
{
    const auto space = findSpace (text.upToFirstOccurrenceOf (":", false, false));
    // Splits at the first ":" only. For "hall:start=20,length=2.5" the space is hall, and the list
    // yields two settings, for start and length.
    const auto list = text.fromFirstOccurrenceOf (":", false, false).trim();
    if (! text.containsChar (':') || ! space.has_value() || list.isEmpty())
        throw ToolError ("--shape takes SPACE:KEY=VALUE,... with SPACE one of " + spaceNameList() + "; got \"" + text + "\"");

    // Serves the error message alone; taking the names from the key table keeps the message in
    // step with the keys accepted.
    juce::StringArray keyNames;
    for (const auto& key : StoredShape::keys)
        keyNames.add (key.name);

    std::vector<ShapeSetting> settings;
    for (const auto& item : juce::StringArray::fromTokens (list, ",", {}))
    {
        const auto name = item.upToFirstOccurrenceOf ("=", false, false).trim().toLowerCase();
        const auto valueText = item.fromFirstOccurrenceOf ("=", false, false).trim();
        const auto* key = StoredShape::findKey (name);
        if (! item.containsChar ('=') || key == nullptr)
            throw ToolError ("--shape " + text + ": \"" + item + "\" is not KEY=VALUE with KEY one of " + keyNames.joinIntoString (", "));

        // The value is taken as read and its range tested here, so one outside the range stops the
        // tool instead of being pulled to the nearest limit.
        const auto reading = StoredShape::readUnclamped (*key, valueText);
        // The order matters: isInRange dereferences the reading, which must hold a value by then.
        // An out-of-range value may come with no problem text, and the message then gives just the
        // accepted range.
        if (! reading.value.has_value() || ! isInRange (*key, *reading.value))
            throw ToolError ("--shape " + text + ": " + key->name + " takes " + StoredShape::rangeText (*key) + ", got \"" + valueText + "\""
                             + (reading.problem.isEmpty() ? juce::String() : " (" + reading.problem + ")"));
        // For a key with a range, this cast gives the same float that isInRange tested. The
        // setting keeps only a pointer to the key, so the key table must outlive the options.
        settings.push_back ({ *space, key, (float) *reading.value });
    }
    return settings;
}
} // namespace

RenderOptions parseRenderOptions (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray files;
    auto optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // A lone "-" counts as a file name, and after "--" everything does, which is how a file
        // whose name starts with "-" can be given.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            files.add (argument);
            continue;
        }

        // "--name value" and "--name=value" mean the same.
        const auto hasInlineValue = argument.containsChar ('=');
        // Only the first "=" separates name and value, so "--set=Time=0.8" gives the name "--set"
        // and the value "Time=0.8".
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        // Advances the loop's own index when the value is the next argument, so the loop does not
        // see that argument again. Call it at most once per option: a second call would swallow
        // another argument.
        const auto takeValue = [&]() -> juce::String
        {
            if (hasInlineValue)
                return argument.fromFirstOccurrenceOf ("=", false, false);
            if (i + 1 >= arguments.size())
                throw ToolError (name + " needs a value (see --help)");
            // The next argument is taken whatever it looks like: in "--set --force" the text
            // "--force" is the value of --set, not an option.
            return arguments[++i];
        };
        // Called first by each option that is a plain flag, so "--force=no" is an error and does
        // not switch force on.
        const auto takeNoValue = [&]
        {
            if (hasInlineValue)
                throw ToolError (name + " takes no value");
        };

        if (name == "--")
        {
            takeNoValue();
            optionsEnded = true;
        }
        else if (name == "--help" || name == "-h")
        {
            takeNoValue();
            // Returns at once, so arguments after this one are not parsed and cannot fail. An
            // error in an earlier argument has already been thrown.
            options.action = RenderOptions::Action::help;
            return options;
        }
        else if (name == "--version")
        {
            takeNoValue();
            options.action = RenderOptions::Action::version;
            return options;
        }
        else if (name == "--list-presets")
        {
            takeNoValue();
            // Unlike help and version, parsing goes on: a malformed later argument still throws,
            // and of two list options the later wins.
            options.action = RenderOptions::Action::listPresets;
        }
        else if (name == "--list-parameters")
        {
            takeNoValue();
            options.action = RenderOptions::Action::listParameters;
        }
        else if (name == "--force")
        {
            takeNoValue();
            options.force = true;
        }
        else if (name == "--preset")
        {
            options.presetName = takeValue();
        }
        else if (name == "--state")
        {
            options.stateFile = tools::fileFromArgument (takeValue());
        }
        else if (name == "--set")
        {
            options.settings.push_back (parseSetting (takeValue()));
        }
        else if (name == "--automate")
        {
            // Held in a variable because the insert needs both ends of the same vector, and
            // calling takeValue twice would consume two arguments. Appending at the end keeps the
            // order in which repeated options were given.
            const auto points = parseAutomation (takeValue());
            options.automation.insert (options.automation.end(), points.begin(), points.end());
        }
        else if (name == "--impulse")
        {
            options.impulses.push_back (parseImpulseChoice (takeValue()));
        }
        else if (name == "--shape")
        {
            const auto settings = parseShape (takeValue());
            options.shapes.insert (options.shapes.end(), settings.begin(), settings.end());
        }
        else if (name == "--oversampling")
        {
            // Shares the list --set fills, so their order decides: "--oversampling 2X --set
            // OverSampling=4X" ends at 4X. The mode is checked when the setting is resolved.
            options.settings.push_back ({ "OverSampling", takeValue() });
        }
        else if (name == "--block-size")
        {
            options.blockSize = parseBlockSize (takeValue());
        }
        else
        {
            throw ToolError ("unknown option " + name + " (see --help)");
        }
    }

    // The list actions stop here, before the file count is checked, so they work without INPUT and
    // OUTPUT; any files given are ignored.
    if (options.action != RenderOptions::Action::render)
        return options;

    if (files.size() != 2)
        throw ToolError ("expected an INPUT and an OUTPUT file, got " + juce::String (files.size()) + " (see --help)");

    // Position alone tells the two apart, wherever options stand between them: the first file is
    // read and the second written.
    options.input = tools::fileFromArgument (files[0]);
    options.output = tools::fileFromArgument (files[1]);
    return options;
}

juce::String renderHelpText()
{
    // Built from the key table, so a new key shows up in the help without editing the text below.
    // The 26 and 30 blanks match the indentation of the surrounding help.
    juce::String keyLines;
    for (const auto& key : StoredShape::keys)
        keyLines << juce::String::repeatedString (" ", 26) << shapeKeyLine (key) << "\n"
                 << juce::String::repeatedString (" ", 30) << key.description << "\n";
    // The plug-in's name and maker are joined in at compile time as adjacent literals, so those
    // macros must expand to string literals. The key lines are known only at run time and replace
    // the @SHAPE_KEYS@ marker. It stands at the start of its line, with the example right after
    // it, because the inserted lines bring their own indentation and end with a line break.
    return juce::String (R"(usage: marovine-render [options] INPUT OUTPUT

Renders a WAV or AIFF file through )" JucePlugin_Name R"(, with no host. The output keeps the input's sample
rate and bit depth (24-bit where its format cannot store that depth, e.g. 32-bit float in AIFF); its
format follows OUTPUT's extension (.wav, .aif, .aiff). The reverb's tail is appended, so the output
is longer than the input. Mono input runs through the mono-in, stereo-out layout and gives a stereo
file, as the reverb is stereo. Stereo input gives stereo.

Options:
  --preset NAME         start from a factory or user preset (see --list-presets)
  --state FILE          then apply a saved plug-in state, as a host stores it. A state the
                        plug-in would not take as it is stops the render, in the plug-in's own
                        words: one damaged or cut short, a value it replaces (no number, out
                        of range, a parameter it does not have), a space's copy it refuses (a
                        damaged copy, a file missing or changed)
  --set ID=VALUE        then set a parameter in its real units, repeatable, later wins:
                          --set Time=0.8 --set Highpass=200 --set OverSampling=2X --set DriveOn=off
                        choices by name or index, switches on, off, 1, 0, true or false (see
                        --list-parameters)
  --impulse SPACE=FILE  then play FILE's impulse response in SPACE (room, plate, spring or hall)
                        instead of the built-in one, repeatable; WAV or AIFF, 16/24/32-bit or
                        float, mono, stereo or true stereo (four channels: L>L, L>R, R>L,
                        R>R), up to 30 s, any sample rate
  --shape SPACE:KEY=VALUE,...
                        then shape the response SPACE plays, built-in or a file; repeatable,
                        keys not given keep their values. A number is in its key's unit or a
                        multiple of it (start=20 or start=0.02s), a switch takes on, off, 1, 0,
                        true or false. The keys, in the order applied:
@SHAPE_KEYS@                          --shape hall:start=20,length=2.5,fadeout=30,reverse=on
  --automate ID=SECONDS:VALUE,SECONDS:VALUE,...
                        then change a parameter during the render, as a host's automation does:
                        from each point on, the parameter holds VALUE (as --set reads it) and
                        glides there as from a host. A point takes effect at the block boundary
                        nearest its time; one at 0 s is where the render starts, as --set.
                        Repeatable; points in any order, of two at one time the later wins;
                        points past the output's end are never reached:
                          --automate Highpass=0:60,0.5:400 --automate DriveOn=1:off,2:on
  --oversampling MODE   same as --set OverSampling=MODE (OFF, 2X or 4X)
  --block-size N        samples per processing block, 1 to 8192 (default 512)
  --force               overwrite OUTPUT if it exists (never the input)
  --list-presets        print the preset names, factory presets first
  --list-parameters     print each parameter's ID, range, default and how its value reads
  --version             print the version, and the instructions the reverb runs on here
  -h, --help            print this text

The user presets and the impulse-response files live under the user's documents folder, in
")" JucePlugin_Manufacturer "/" JucePlugin_Name R"(", as for the plug-in. A progress bar shows on a terminal for inputs
longer than 10 seconds. On any error the tool prints one line, exits with 1 and leaves no output.
)").replace ("@SHAPE_KEYS@", keyLines);
}
} // namespace marovine::render
