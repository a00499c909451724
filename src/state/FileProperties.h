#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

class UserSpaces;

/** The spaces' files as properties a host sets and reads by their paths: an LV2 host's
    patch:writable atom:Path properties, for which its own window offers a file chooser per space
    and its session keeps the path. The audio thread hands a host's path over into its space's
    slot, allocating and locking nothing, and wakes the message thread through an event its run loop
    watches; there the path is loaded as the window's Load does (UserSpaces::load: read on the
    loader's threads, with the same checks and refusals). Waking that run loop costs nothing while
    no host sets a path, where a timer looking at the slots would wake it for ever. What each space
    plays goes the other way: the message thread publishes the path of its file whenever it
    changes (and again after a refused path), for the audio thread to answer the host with.

    Thread: offer, takePlayingChange and getPlayingPath on the audio thread (one thread at a time);
    setRefusalHandler before the first offer; the rest, the loads and the refusals on the message
    thread. */
class FileProperties : private juce::ChangeListener
{
public:
    static constexpr int numSpaces = 4;
    // The longest path taken, in bytes of UTF-8: the system's own bound (PATH_MAX without its
    // terminating zero), beyond which it opens no file.
    static constexpr size_t longestPathBytes = 4095;

    /** The space's property as its URI ends ("hallFile") and as a host labels it ("Hall file"). */
    static juce::String keyOf (int space);
    static juce::String labelOf (int space);

    /** What a processor whose spaces' files a host may set gives its wrapper: nullptr under a
        format whose host has no such properties. */
    struct Owner
    {
        virtual FileProperties* getFileProperties() noexcept = 0;

    protected:
        ~Owner() = default;
    };

    explicit FileProperties (UserSpaces& spaces);
    ~FileProperties() override;

    /** Is told, on the message thread, why a path was refused: the window's message for it. */
    void setRefusalHandler (std::function<void (const juce::String&)> handler) { refused = std::move (handler); }

    /** Hands the path (UTF-8, not necessarily terminated) over to be loaded into the space; an
        empty one puts the space back to its built-in response. A later offer for the space,
        before the message thread has taken this one, replaces it. */
    void offer (int space, std::string_view path) noexcept;

    /** Whether the space's path has been published since the last call. */
    bool takePlayingChange (int space) noexcept;

    /** The path of the file the space plays as last taken, empty for its built-in response. */
    std::string_view getPlayingPath (int space) const noexcept;

private:
    // A path handed from one thread to another without a lock: of three buffers, the writer fills
    // one, the reader holds one, and the third lies between them; each side swaps its own with the
    // one between by one atomic exchange.
    class PathExchange
    {
    public:
        struct Path
        {
            std::array<char, longestPathBytes> bytes {};
            size_t numBytes = 0;
            // Of the whole path written, which only fits whole when it is within the bound;
            // a longer one keeps its end, where its file's name is.
            size_t numCharacters = 0;
            bool whole = true;

            std::string_view text() const noexcept { return { bytes.data(), numBytes }; }
        };

        void write (std::string_view path) noexcept;
        bool take() noexcept;
        const Path& held() const noexcept { return paths[(size_t) reading]; }

    private:
        static constexpr int fresh = 4;
        std::array<Path, 3> paths;
        int writing = 0, reading = 1;
        // The buffer between the two, and fresh while it holds a path the reader has not taken.
        std::atomic<int> between { 2 };
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override { publishChanges(); }
    void takeOffers();
    void take (int space, const PathExchange::Path& path);
    void refuse (int space, const juce::String& message);
    // The path of the file the space plays; empty for its built-in response.
    juce::String playingPathOf (int space) const;
    void publishChanges();
    void publish (int space);

    UserSpaces& userSpaces;
    std::function<void (const juce::String&)> refused;
    std::array<PathExchange, numSpaces> offers, playing;
    // What the message thread last published for each space.
    std::array<juce::String, numSpaces> published;
    // The event the audio thread wakes the message thread's run loop with.
    int wakeEvent = -1;
    // What the message thread's callbacks reach: this object until its end, which may come on
    // another thread and then waits for a callback already running.
    struct Reach
    {
        std::mutex mutex;
        FileProperties* properties = nullptr;
    };
    const std::shared_ptr<Reach> reach = std::make_shared<Reach>();

    JUCE_DECLARE_NON_COPYABLE (FileProperties)
};
