// ardour-session-space SESSION-FILE SPACE NAME: puts a response of the user's, named NAME, into
// space 0..3 of the plug-in saved in an Ardour session, as if the user had loaded it before saving.
// ardour-session-space SESSION-FILE --refer FILE...: puts the user's files, one a space from the
// first, into it as the plug-in keeps files too big to carry: referred to by path, kept in the library.
// Ardour keeps a VST3 insert's state as a preset-file image in base 64 (<vst3><chunk>); its 'Comp'
// entry is the plug-in's own block, which gets the responses' copies. Everything else stays.
#include "state/Parameters.h"
#include "state/StateBlock.h"
#include "state/StoredImpulse.h"
#include "state/UserSpaces.h"
#include "support/AudioFiles.h"

#include <iostream>

namespace
{
// As imageOf lays it out, the image is this header, the entries' data, then the list: its
// four-letter mark, a 32-bit count and one record per entry. The 8-byte list offset closes the
// header, so 40 + 8 = 48.
constexpr size_t headerSize = 48; // "VST3", version, class ID, offset of the chunk list
constexpr size_t listOffsetAt = 40;
constexpr size_t entrySize = 20; // id, offset, size

// Searches depth first and returns the first match in document order, so only one insert is
// edited. The pointer belongs to the tree under element and is valid only while that tree lives.
juce::XmlElement* findChunk (juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
    {
        if (child->hasTagName ("vst3"))
            if (auto* chunk = child->getChildByName ("chunk"))
                return chunk;
        if (auto* found = findChunk (*child))
            return found;
    }
    return nullptr;
}

// Reads the same value on any processor's byte order. The caller makes sure that eight bytes
// follow at.
juce::int64 read64 (const juce::MemoryBlock& bytes, size_t at) { return (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes.begin() + at); }

// Holds its own copy of the bytes, so one entry can change size without disturbing the others. No
// offset is kept, because imageOf works out new ones.
struct Entry
{
    juce::String id;
    juce::MemoryBlock data;
};

std::vector<Entry> entriesOf (const juce::MemoryBlock& image)
{
    if (image.getSize() < headerSize || image.toString().substring (0, 4) != "VST3")
        throw std::runtime_error ("the chunk is no VST3 preset image");
    const auto listAt = (size_t) read64 (image, listOffsetAt);
    // The 8 bytes are the mark and the count, which must both fit before either is read.
    if (listAt + 8 > image.getSize() || juce::String (image.begin() + listAt, 4) != "List")
        throw std::runtime_error ("the chunk has no entry list");
    const auto count = (size_t) juce::ByteOrder::littleEndianInt (image.begin() + listAt + 4);
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i)
    {
        // Records follow the count: with the list at 168, the second one starts at 168 + 8 + 20 =
        // 196.
        const auto at = listAt + 8 + i * entrySize;
        const auto offset = (size_t) read64 (image, at + 4), size = (size_t) read64 (image, at + 12);
        if (offset + size > image.getSize())
            throw std::runtime_error ("an entry lies outside the chunk");
        entries.push_back ({ juce::String (image.begin() + at, 4), juce::MemoryBlock (image.begin() + offset, size) });
    }
    return entries;
}

juce::MemoryBlock imageOf (const juce::MemoryBlock& original, const std::vector<Entry>& entries)
{
    juce::MemoryOutputStream out;
    out.write (original.getData(), listOffsetAt);
    auto dataSize = (juce::int64) 0;
    for (const auto& entry : entries)
        dataSize += (juce::int64) entry.data.getSize();
    out.writeInt64 ((juce::int64) headerSize + dataSize);
    for (const auto& entry : entries)
        out << entry.data;
    out.write ("List", 4);
    out.writeInt ((int) entries.size());
    auto offset = (juce::int64) headerSize;
    for (const auto& entry : entries)
    {
        out.write (entry.id.toRawUTF8(), 4);
        out.writeInt64 (offset);
        out.writeInt64 ((juce::int64) entry.data.getSize());
        offset += (juce::int64) entry.data.getSize();
    }
    return out.getMemoryBlock();
}

// Copies of the files as references, whatever their size: the whole embedding budget counts as spent.
std::vector<StoredImpulse::Copy> referencesTo (const std::vector<juce::File>& files)
{
    std::vector<StoredImpulse::Copy> copies;
    for (const auto& file : files)
    {
        const auto result = UserImpulseFile::read (file);
        if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result))
            throw std::runtime_error (refusal->message.toStdString());
        copies.push_back (StoredImpulse::toCopy (std::get<UserImpulseFile::Audio> (result), StoredImpulse::embeddingBudget));
    }
    return copies;
}

// Adds the copies, the first for space `firstSpace`, to the plug-in's block in the session file.
void addToSavedState (const juce::File& sessionFile, int firstSpace, const std::vector<StoredImpulse::Copy>& copies)
{
    auto session = juce::XmlDocument::parse (sessionFile);
    auto* chunk = session != nullptr ? findChunk (*session) : nullptr;
    if (chunk == nullptr)
        throw std::runtime_error ("no VST3 chunk in " + sessionFile.getFullPathName().toStdString());

    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim()))
        throw std::runtime_error ("the chunk is not base 64");
    const auto image = decoded.getMemoryBlock();
    auto entries = entriesOf (image);
    const auto component = std::find_if (entries.begin(), entries.end(), [] (const Entry& entry) { return entry.id == "Comp"; });
    if (component == entries.end())
        throw std::runtime_error ("the chunk has no component state");

    const auto contents = StateBlock::read (component->data.getData(), component->data.getSize());
    if (contents.xml == nullptr || contents.problem.isNotEmpty())
        throw std::runtime_error ("the plug-in's block is damaged: " + contents.problem.toStdString());
    auto tree = juce::ValueTree::fromXml (*contents.xml);
    for (size_t i = 0; i < copies.size(); ++i)
        tree.appendChild (StoredImpulse::toTree (firstSpace + (int) i, copies[i]), nullptr);
    StateBlock::write (tree, tree.getProperty (Names::Preset).toString(), true, component->data);

    const auto edited = imageOf (image, entries);
    chunk->deleteAllTextElements();
    chunk->addTextElement (juce::Base64::toBase64 (edited.getData(), edited.getSize()));
    if (! session->writeTo (sessionFile))
        throw std::runtime_error ("cannot write " + sessionFile.getFullPathName().toStdString());
}
} // namespace

int main (int argc, char** argv)
{
    const auto referring = argc >= 4 && juce::String (argv[2]) == "--refer";
    if (! referring && argc != 4)
    {
        std::cerr << "usage: ardour-session-space SESSION-FILE SPACE NAME\n"
                     "       ardour-session-space SESSION-FILE --refer FILE...  (at most "
                  << UserSpaces::numSpaces << " files)\n";
        return 2;
    }
    try
    {
        const juce::File sessionFile (argv[1]);
        if (referring)
        {
            std::vector<juce::File> files;
            for (int i = 3; i < argc; ++i)
                files.emplace_back (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
            if (files.size() > (size_t) UserSpaces::numSpaces)
                throw std::runtime_error ("the plug-in has " + std::to_string (UserSpaces::numSpaces) + " spaces");
            addToSavedState (sessionFile, 0, referencesTo (files));
            for (size_t i = 0; i < files.size(); ++i)
                std::cout << "ardour-session-space: " << files[i].getFullPathName() << " referred to in space " << i << " of " << sessionFile.getFullPathName() << "\n";
            return 0;
        }
        const auto space = juce::String (argv[2]).getIntValue();
        const juce::String name (argv[3]);
        addToSavedState (sessionFile, space, { StoredImpulse::toCopy ({ name, decayingNoise (2, 48000.0, 0.5), 48000.0, 24, false }) });
        std::cout << "ardour-session-space: " << name << " in space " << space << " of " << sessionFile.getFullPathName() << "\n";
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "ardour-session-space: error: " << error.what() << "\n";
        return 1;
    }
}
