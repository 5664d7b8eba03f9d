#pragma once
// Inside analysis/tags: bytes in memory as a TagLib MPEG file, the one way the tag code hands
// TagLib a file or a tag.

#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>

#include <cstdint>
#include <span>
#include <vector>

namespace mevrada::tags {

// Bytes in memory as a TagLib MPEG file: a whole file, or a leading tag on its own (an MPEG
// file that holds only its tag). TagLib reads and writes a copy of the bytes.
class TagBytes
{
public:
    explicit TagBytes(std::span<const std::uint8_t> bytes)
        : m_bytes(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<unsigned int>(bytes.size())),
          m_stream(m_bytes), m_file(&m_stream, TagLib::ID3v2::FrameFactory::instance(), false)
    {
    }

    // The tag at the very start of the bytes, or null when TagLib finds none there in a
    // version it knows (2.2 to 2.4).
    TagLib::ID3v2::Tag* Tag()
    {
        if (!m_bytes.startsWith("ID3") || !m_file.isOpen() || !m_file.hasID3v2Tag())
            return nullptr;
        TagLib::ID3v2::Tag* tag = m_file.ID3v2Tag();
        const unsigned int version = tag->header()->majorVersion();
        return version >= 2 && version <= 4 ? tag : nullptr;
    }

    TagLib::MPEG::File& File() { return m_file; }
    // The bytes as given.
    const TagLib::ByteVector& Bytes() const { return m_bytes; }
    // The bytes as TagLib has written them (after File().save()).
    std::vector<std::uint8_t> Written()
    {
        return {m_stream.data()->begin(), m_stream.data()->end()};
    }

private:
    TagLib::ByteVector m_bytes;
    TagLib::ByteVectorStream m_stream;
    TagLib::MPEG::File m_file;
};

} // namespace mevrada::tags
