/*
 * Keeps blocks of bytes as files in one folder, each named by the SHA-256 of its content, and
 * finds them again by that hash. A caller gets the name from hashOf and hands it with the bytes to
 * keep, which writes only when find sees no file for it. Both build a path only after isHash has
 * accepted the text, so no separator or ".." reaches getChildFile. An empty folder path means
 * there is no library: find then gives nothing and keep returns false.
 */
#include "ResponseLibrary.h"

#include "FileWriting.h"
#include "PresetManager.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace
{
// FIPS 180-4's SHA-256, written out because the framework's own lives in a module the plug-in
// does not otherwise need.
class Sha256
{
public:
    // Input may come in pieces of any length. A block is compressed as soon as it fills, so
    // blockFill is 0 to 63 between calls: 100 bytes added to an empty block compress once and
    // leave 36 waiting.
    void add (const std::uint8_t* data, size_t numBytes)
    {
        totalBytes += numBytes;
        while (numBytes > 0)
        {
            const auto taken = std::min (numBytes, block.size() - blockFill);
            std::memcpy (block.data() + blockFill, data, taken);
            blockFill += taken;
            data += taken;
            numBytes -= taken;
            if (blockFill == block.size())
            {
                compress();
                blockFill = 0;
            }
        }
    }

    // Ends the hash and can be called only once per object, because the padding goes through add
    // and alters the state.
    juce::String finish()
    {
        // Taken before the padding, which add counts in totalBytes as well.
        const auto bits = (std::uint64_t) totalBytes * 8;
        const std::uint8_t marker = 0x80;
        add (&marker, 1);
        const std::uint8_t zero = 0;
        // Leaves exactly 8 bytes of a block for the length. With 60 bytes waiting, the marker
        // makes 61, three zeros complete that block and 56 more start the next.
        while (blockFill != 56)
            add (&zero, 1);
        std::array<std::uint8_t, 8> length {};
        for (int i = 0; i < 8; ++i)
            length[(size_t) i] = (std::uint8_t) (bits >> (56 - 8 * i));
        // These 8 bytes fill the block, so add runs the last compress before state is read below.
        add (length.data(), length.size());

        juce::String hex;
        // Without the padding to eight digits, a word with leading zeros would shorten the text
        // and isHash would refuse it.
        for (const auto word : state)
            hex += juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8);
        return hex;
    }

private:
    static std::uint32_t rotate (std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void compress()
    {
        static constexpr std::array<std::uint32_t, 64> k {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
        };
        std::array<std::uint32_t, 64> w {};
        for (size_t i = 0; i < 16; ++i)
            w[i] = (std::uint32_t) block[4 * i] << 24 | (std::uint32_t) block[4 * i + 1] << 16 | (std::uint32_t) block[4 * i + 2] << 8 | block[4 * i + 3];
        for (size_t i = 16; i < 64; ++i)
        {
            const auto s0 = rotate (w[i - 15], 7) ^ rotate (w[i - 15], 18) ^ (w[i - 15] >> 3);
            const auto s1 = rotate (w[i - 2], 17) ^ rotate (w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }

        // These are copies: state keeps the previous block's result until the rounds are done and
        // their outcome is added to it.
        auto [a, b, c, d, e, f, g, h] = state;
        for (size_t i = 0; i < 64; ++i)
        {
            const auto t1 = h + (rotate (e, 6) ^ rotate (e, 11) ^ rotate (e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const auto t2 = (rotate (a, 2) ^ rotate (a, 13) ^ rotate (a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const std::array<std::uint32_t, 8> added { a, b, c, d, e, f, g, h };
        for (size_t i = 0; i < state.size(); ++i)
            state[i] += added[i];
    }

    std::array<std::uint32_t, 8> state { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19 };
    std::array<std::uint8_t, 64> block {};
    size_t blockFill = 0;
    size_t totalBytes = 0;
};

// A copy keeps the kind of file it came from in its extension, so that a user who opens the
// folder sees what each file is. The reader tells the kinds apart by their content.
constexpr std::array<const char*, 2> extensions { ".wav", ".aiff" };

const char* extensionOf (const void* data, size_t numBytes)
{
    // The length test comes first so that memcmp never reads past a shorter block. Whatever does
    // not begin with "FORM" gets ".wav".
    return numBytes >= 4 && std::memcmp (data, "FORM", 4) == 0 ? extensions[1] : extensions[0];
}

bool isOrdinaryFile (const juce::File& file)
{
    std::error_code error;
    // With an error code passed, a failed lookup returns false instead of throwing; a directory of
    // that name is false too.
    return std::filesystem::is_regular_file (toFilesystemPath (file), error);
}
} // namespace

ResponseLibrary::ResponseLibrary (juce::File libraryFolder) : folder (std::move (libraryFolder)) {}

ResponseLibrary ResponseLibrary::ofUser()
{
    // With no preset store made yet the folder is unknown, and the library holds nothing.
    const auto& presets = PresetManager::userDirectory;
    return ResponseLibrary (presets == juce::File() ? juce::File() : presets.getChildFile ("Impulse responses"));
}

juce::String ResponseLibrary::hashOf (const void* data, size_t numBytes)
{
    Sha256 hash;
    hash.add (static_cast<const std::uint8_t*> (data), numBytes);
    return hash.finish();
}

bool ResponseLibrary::isHash (const juce::String& text)
{
    // Capital digits are refused, so a content has one spelling and one file name on any file
    // system.
    return text.length() == 64 && text.containsOnly ("0123456789abcdef");
}

juce::File ResponseLibrary::fileFor (const juce::String& hash, const char* extension) const
{
    return folder.getChildFile (hash + extension);
}

std::optional<juce::File> ResponseLibrary::find (const juce::String& hash) const
{
    if (folder == juce::File() || ! isHash (hash))
        return std::nullopt;
    // The hash does not tell the kind of file, so both extensions are tried.
    for (const auto* extension : extensions)
        if (const auto file = fileFor (hash, extension); isOrdinaryFile (file))
            return file;
    return std::nullopt;
}

bool ResponseLibrary::keep (const void* data, size_t numBytes, const juce::String& hash) const
{
    if (folder == juce::File() || ! isHash (hash))
        return false;
    // A file under either extension counts. The bytes are not hashed here, so the caller must pass
    // the hash of these very bytes.
    if (find (hash).has_value())
        return true;
    return folder.createDirectory().wasOk() && writeFileAtomically (fileFor (hash, extensionOf (data, numBytes)), data, numBytes);
}
