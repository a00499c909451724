/*
 * Passes file paths between the audio thread and the message thread, through one lock-free
 * exchange per space in each direction. An offered path goes into its slot and, on Linux and BSD,
 * an eventfd wakes the message thread, which empties the slots and then loads, resets or refuses
 * each path. The path a space plays goes back at construction, after a change notice and after a
 * refusal; the audio thread must call takePlayingChange before getPlayingPath shows it.
 */
#include "FileProperties.h"

#include "UserSpaces.h"

#include <algorithm>
#include <cstdint>

// The LV2 format, whose hosts set these properties, is built on Linux alone.
#if JUCE_LINUX || JUCE_BSD
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

static_assert (FileProperties::numSpaces == UserSpaces::numSpaces);

namespace
{
bool isContinuationByte (char byte) { return ((unsigned char) byte & 0xc0) == 0x80; }
} // namespace

juce::String FileProperties::keyOf (int space)
{
    return juce::String (UserSpaces::spaceNames[(size_t) space]) + "File";
}

juce::String FileProperties::labelOf (int space)
{
    return UserSpaces::titleOf (space) + " file";
}

FileProperties::FileProperties (UserSpaces& spaces) : userSpaces (spaces)
{
    reach->properties = this;
    // Publishes even an empty path, which publishChanges would skip because published starts out
    // empty too, so the first takePlayingChange for each space returns true.
    for (int space = 0; space < numSpaces; ++space)
        publish (space);
    userSpaces.getChangeNotifier().addChangeListener (this);
#if JUCE_LINUX || JUCE_BSD
    wakeEvent = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeEvent >= 0)
        juce::LinuxEventLoop::registerFdCallback (wakeEvent, [reach = reach] (int)
                                                  {
                                                      const std::scoped_lock lock (reach->mutex);
                                                      if (reach->properties != nullptr)
                                                          reach->properties->takeOffers();
                                                  });
#endif
}

FileProperties::~FileProperties()
{
    {
        // A load that finishes later still owns its share of Reach, finds the null pointer and
        // does nothing.
        const std::scoped_lock lock (reach->mutex);
        reach->properties = nullptr;
    }
#if JUCE_LINUX || JUCE_BSD
    if (wakeEvent >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (wakeEvent);
        ::close (wakeEvent);
    }
#endif
    userSpaces.getChangeNotifier().removeChangeListener (this);
}

void FileProperties::offer (int space, std::string_view path) noexcept
{
    if (! juce::isPositiveAndBelow (space, numSpaces))
        return;
    // The slot is filled before the event is raised; otherwise the message thread could wake, find
    // nothing fresh and leave the path lying until the next offer.
    offers[(size_t) space].write (path);
#if JUCE_LINUX || JUCE_BSD
    // The event never blocks: its count only grows until the message thread reads it.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (wakeEvent, &one, sizeof (one));
#endif
}

bool FileProperties::takePlayingChange (int space) noexcept
{
    return playing[(size_t) space].take();
}

std::string_view FileProperties::getPlayingPath (int space) const noexcept
{
    // The view stays valid until the next takePlayingChange for this space, which may give its
    // buffer back to the writer.
    return playing[(size_t) space].held().text();
}

void FileProperties::takeOffers()
{
#if JUCE_LINUX || JUCE_BSD
    // Reading resets the count, and does so before the slots are checked, so an offer arriving
    // during the loop raises the event again.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto numRead = ::read (wakeEvent, &count, sizeof (count));
#endif
    for (int space = 0; space < numSpaces; ++space)
        if (offers[(size_t) space].take())
            take (space, offers[(size_t) space].held());
}

void FileProperties::take (int space, const PathExchange::Path& path)
{
    const auto text = juce::String::fromUTF8 (path.bytes.data(), (int) path.numBytes);
    const auto name = text.fromLastOccurrenceOf ("/", false, false);
    using UserImpulseFile::Rule;
    // This check comes first because a shortened path is only a tail, which could itself begin
    // with a slash and name a different file.
    if (! path.whole)
        return refuse (space, UserImpulseFile::refuse (Rule::pathFitsTheSystem, name, (double) path.numCharacters).message);
    if (text.isEmpty())
        return userSpaces.useBuiltIn (space);
    if (! juce::File::isAbsolutePath (text))
        return refuse (space, UserImpulseFile::refuse (Rule::opens, name).message);

    userSpaces.load (space, juce::File (text), [reach = reach, space] (const juce::Result& result)
                     {
                         // The event callback holds this same non-recursive mutex while it calls
                         // load, so load must not run this completion on that thread before
                         // returning.
                         const std::scoped_lock lock (reach->mutex);
                         if (reach->properties != nullptr && result.failed())
                             reach->properties->refuse (space, result.getErrorMessage());
                     });
}

// The host is told the path the space still plays, in place of the one it set.
void FileProperties::refuse (int space, const juce::String& message)
{
    if (refused != nullptr)
        refused (message);
    publish (space);
}

juce::String FileProperties::playingPathOf (int space) const
{
    const auto& playingSpace = userSpaces.getPlayingSpaces()->spaces[(size_t) space];
    return playingSpace.response.audio != nullptr ? playingSpace.source.filePath : juce::String();
}

void FileProperties::publishChanges()
{
    for (int space = 0; space < numSpaces; ++space)
        if (playingPathOf (space) != published[(size_t) space])
            publish (space);
}

void FileProperties::publish (int space)
{
    auto& path = published[(size_t) space];
    path = playingPathOf (space);
    // A path too long to open is no file's a host could set.
    const std::string_view text (path.toRawUTF8(), path.getNumBytesAsUTF8());
    // published keeps the real path even when an empty one is sent, so publishChanges does not see
    // a change each time.
    playing[(size_t) space].write (text.size() <= longestPathBytes ? text : std::string_view());
}

void FileProperties::PathExchange::write (std::string_view text) noexcept
{
    auto& path = paths[(size_t) writing];
    path.whole = text.size() <= longestPathBytes;
    path.numCharacters = (size_t) std::count_if (text.begin(), text.end(), [] (char byte) { return ! isContinuationByte (byte); });
    // Of 5000 bytes the first 905 are dropped; the loop then removes what is left of a character
    // cut in two.
    auto kept = path.whole ? text : text.substr (text.size() - longestPathBytes);
    while (! kept.empty() && isContinuationByte (kept.front()))
        kept.remove_prefix (1);
    std::copy (kept.begin(), kept.end(), path.bytes.begin());
    path.numBytes = kept.size();
    // From writing 0 and between 2, this stores 4 and takes buffer 2; a second write before any
    // take stores 6 and gets buffer 0 back, so the newest path wins.
    writing = between.exchange (writing | fresh, std::memory_order_acq_rel) & ~fresh;
}

bool FileProperties::PathExchange::take() noexcept
{
    // Without fresh, swapping would bring back an older path. Relaxed is enough here, as the
    // exchange below does the acquiring.
    if ((between.load (std::memory_order_relaxed) & fresh) == 0)
        return false;
    reading = between.exchange (reading, std::memory_order_acq_rel) & ~fresh;
    return true;
}
