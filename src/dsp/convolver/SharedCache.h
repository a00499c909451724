#pragma once

#include <algorithm>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>

/** A process-wide table of immutable values made on demand, so that plug-in instances in one
    process keep one copy of what they would otherwise each compute: a value is made once per key,
    even when several threads ask for it at once (the later ones wait for the first one's result),
    shared while anyone holds it, and freed by its last holder. The table only watches its values,
    so it never keeps one alive.

    Thread: any thread but the audio thread (it locks, waits and allocates). Holders must not drop
    their last reference on the audio thread either, since that frees the value. */
template <typename Key, typename Value>
class SharedCache
{
public:
    using Pointer = std::shared_ptr<const Value>;

    /** The value for the key: the one already made if anyone still holds it, else make()'s. */
    template <typename Make>
    Pointer get (const Key& key, Make&& make)
    {
        std::unique_lock lock (mutex);
        if (const auto found = made.find (key); found != made.end())
            if (auto value = found->second.lock())
                return value;

        if (const auto pending = underway.find (key); pending != underway.end())
        {
            auto result = pending->second;
            lock.unlock();
            return result.get();
        }

        std::promise<Pointer> promise;
        underway.emplace (key, promise.get_future().share());
        lock.unlock();

        Pointer value;
        try
        {
            value = make();
        }
        catch (...)
        {
            lock.lock();
            underway.erase (key);
            promise.set_exception (std::current_exception());
            throw;
        }

        lock.lock();
        std::erase_if (made, [] (const auto& entry) { return entry.second.expired(); });
        made[key] = value;
        underway.erase (key);
        lock.unlock();
        promise.set_value (value);
        return value;
    }

    /** How many values are alive now, for tests and reports. */
    int getNumAlive()
    {
        const std::scoped_lock lock (mutex);
        return (int) std::count_if (made.begin(), made.end(), [] (const auto& entry) { return ! entry.second.expired(); });
    }

private:
    std::mutex mutex;
    std::map<Key, std::weak_ptr<const Value>> made;
    std::map<Key, std::shared_future<Pointer>> underway;
};
