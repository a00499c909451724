// marovine-artwork: draws the editor's pictures and the program's icon into <resources>/images, and a
// contact sheet for review.
// Deterministic: the same build writes the same bytes, so the committed pictures can be checked.
#include "Artwork.h"
#include "CommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Settings for one run; the font and contact sheet come from build-time defaults that an option
// may replace.
struct Options
{
    // Stays an empty File until parse meets the positional argument. That emptiness is how parse
    // rejects a second folder and notices a missing one.
    juce::File resources;
    juce::File font { MAROVINE_DEFAULT_FONT };
    juce::File contactSheet { MAROVINE_DEFAULT_CONTACT_SHEET };
    juce::File captionsReport; // none unless asked for
};

// Thrown by the steps below and caught in main, which prints the message to stderr and returns 1.
struct Failure
{
    juce::String message;
};

// Walks the arguments once. An option also consumes the argument after it, and when an option is
// repeated the last path wins.
Options parse (const juce::StringArray& args)
{
    Options options;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--contact-sheet" || arg == "--font" || arg == "--captions")
        {
            // Checked before ++i takes the path: with "--font" as the last of three arguments, i
            // is 2, 2 + 1 >= 3 holds and it throws.
            if (i + 1 >= args.size())
                throw Failure { arg + " needs a path" };
            // Relative paths resolve against the working directory, while an absolute path is used
            // as it stands.
            const auto value = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
            (arg == "--font" ? options.font : arg == "--captions" ? options.captionsReport : options.contactSheet) = value;
        }
        else if (arg.startsWith ("-") || options.resources != juce::File())
            throw Failure { "unexpected argument " + arg.quoted() };
        else
            options.resources = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    if (options.resources == juce::File())
        throw Failure { "usage: marovine-artwork <resources-folder> [--contact-sheet <file.png>] [--font <file.ttf>] [--captions <file.tsv>]" };
    return options;
}

juce::MemoryBlock encode (const juce::Image& image, bool asJpeg)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream stream (bytes, false);
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.92f);
    // The cast gives both branches their common base class; the two formats are siblings, which ?:
    // cannot combine by itself.
    if (! (asJpeg ? static_cast<juce::ImageFileFormat&> (jpeg) : png).writeImageToStream (image, stream))
        throw Failure { "cannot encode an image" };
    // The stream grows its block ahead of what it has written. Flushing trims the block to the
    // encoded size, which write later takes as the file's length.
    stream.flush();
    return bytes;
}

void write (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (! target.getParentDirectory().createDirectory())
        throw Failure { "cannot create " + target.getParentDirectory().getFullPathName() };

    // Written beside the target and moved into place, so a failure never leaves half a file.
    juce::TemporaryFile temporary (target);
    // The || stops at the first failure, so the target is replaced only after the temporary file
    // holds all the bytes.
    if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        throw Failure { "cannot write " + target.getFullPathName() };
}

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        throw Failure { "cannot read the font " + file.getFullPathName() };
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (typeface == nullptr)
        throw Failure { "not a usable font: " + file.getFullPathName() };
    return typeface;
}

void run (const Options& options)
{
    // The list of printed captions starts empty. Captions::draw appends to it even through this
    // const object.
    const artwork::Captions captions { loadTypeface (options.font), {} };

    artwork::Assets assets;
    assets.background = artwork::renderBackground (captions);
    // The background's captions, one per line: text, ink x, y, width and height and capital height
    // in design pixels, colour.
    juce::String report;
    // Built before renderContactSheet is handed the same captions, so nothing drawn for the sheet
    // can enter the report.
    for (const auto& caption : captions.printed)
        report << caption.text << "\t" << caption.ink.getX() << "\t" << caption.ink.getY() << "\t" << caption.ink.getWidth() << "\t"
               << caption.ink.getHeight() << "\t" << caption.capitalHeight << "\t" << caption.colour.toDisplayString (true) << "\n";
    assets.smallKnob = artwork::renderKnobFilmstrip (artwork::smallKnobFrame);
    assets.bigKnob = artwork::renderKnobFilmstrip (artwork::bigKnobFrame);
    assets.ledOn = artwork::renderLed (true);
    assets.ledOff = artwork::renderLed (false);
    assets.prev = artwork::renderArrow (false);
    assets.next = artwork::renderArrow (true);
    assets.deleteIcon = artwork::renderDeleteIcon();
    assets.save = artwork::renderSaveIcon();
    assets.appIcon = artwork::renderAppIcon();

    // Each entry refers to an image in assets instead of copying it, so assets must outlive the
    // array.
    const struct
    {
        const char* name;
        const juce::Image& image;
    } files[] = {
        { "background2.png", assets.background },
        { "marovine_knob_small_filmstrip.png", assets.smallKnob },
        { "marovine_big_filmstrip.png", assets.bigKnob },
        { "On.png", assets.ledOn },
        { "Off.png", assets.ledOff },
        { "prev.png", assets.prev },
        { "next.png", assets.next },
        { "delete.png", assets.deleteIcon },
        { "save.jpeg", assets.save },
        { "marovine-verb.png", assets.appIcon },
    };

    // Encode everything before writing anything.
    std::vector<std::pair<juce::File, juce::MemoryBlock>> outputs;
    const auto images = options.resources.getChildFile ("images");
    // The name picks the encoder: "save.jpeg" ends in ".jpeg" and becomes a JPEG, the others
    // become PNGs. A failed encode throws while the old files are still untouched.
    for (const auto& file : files)
        outputs.emplace_back (images.getChildFile (file.name), encode (file.image, juce::String (file.name).endsWith (".jpeg")));
    outputs.emplace_back (options.contactSheet, encode (artwork::renderContactSheet (assets, captions), false));
    // The byte count leaves out the string's terminating null, so the report ends with its last
    // newline.
    if (options.captionsReport != juce::File())
        outputs.emplace_back (options.captionsReport, juce::MemoryBlock (report.toRawUTF8(), report.getNumBytesAsUTF8()));

    // Targets are replaced one after another; a failure stops the loop, leaving the earlier ones
    // already new.
    for (const auto& [target, bytes] : outputs)
        write (target, bytes);

    // The array has ten entries, so this prints the first name "and 9 more"; the contact sheet is
    // named separately and the captions report is not mentioned.
    std::cout << "marovine-artwork: wrote " << files[0].name << " and " << (std::size (files) - 1) << " more into "
              << images.getFullPathName() << ", contact sheet " << options.contactSheet.getFullPathName() << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that JUCE is running before any font or image exists and shuts down after
    // they are gone.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto args = marovine::tools::commandLineArguments (argc, argv);

    try
    {
        // Arguments are fully parsed before run starts, so a bad one fails before anything is
        // rendered.
        run (parse (args));
        return 0;
    }
    catch (const Failure& failure)
    {
        std::cerr << "marovine-artwork: " << failure.message << std::endl;
        return 1;
    }
}
