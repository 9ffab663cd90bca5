// Program and bank files: writing the chunk forms, reading the chunk and float forms
// with every read checked against the file's size, and the built-in factory bank.
#include "synth/program_files.h"

#include "os/paths.h"
#include "os/text.h"
#include "synth/synth.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace synth {

namespace fxfile {

namespace {

// On Windows the narrow path goes through os::narrowToWide before the filesystem calls; elsewhere
// it is used as given.
std::filesystem::path NativePath(const std::string& path)
{
#if defined(_WIN32)
    return std::filesystem::path(os::narrowToWide(path));
#else
    return std::filesystem::path(path);
#endif
}

} // namespace

int32_t ReadBigEndian32(const uint8_t* at)
{
    // Built in uint32 so the top byte's shift cannot overflow a signed value: bytes 00 00 01 02
    // read 258, and FF FF FF FF reads -1.
    return static_cast<int32_t>((static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
                                (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]));
}

void WriteBigEndian32(uint8_t* at, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

float ReadBigEndianFloat(const uint8_t* at)
{
    // Reinterprets the four bytes' bit pattern, so 3F 80 00 00 reads 1.0f; no numeric conversion
    // takes place.
    return std::bit_cast<float>(static_cast<uint32_t>(ReadBigEndian32(at)));
}

void WriteBigEndianFloat(uint8_t* at, float value)
{
    WriteBigEndian32(at, static_cast<int32_t>(std::bit_cast<uint32_t>(value)));
}

std::string ReadName(const uint8_t* at)
{
    const auto* text = reinterpret_cast<const char*>(at);
    // strnlen stops at kNameBytes, so a field with no zero byte yields kNameBytes characters and
    // nothing past the field is read.
    return std::string(text, strnlen(text, kNameBytes));
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return false;
    // A sibling file is written first; the target itself changes only through the rename at the
    // end.
    const std::string partial = path + ".partial";
    std::FILE* file = os::openFile(partial, "wb");
    if (file == nullptr)
        return false;
    // Each later step puts its call to the left of && ok, so fflush, ferror and fclose still run
    // after an earlier failure and the file is always closed.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = !std::ferror(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    std::error_code error;
    if (ok)
        std::filesystem::rename(NativePath(partial), NativePath(path), error);
    if (!ok || error) {
        std::error_code ignored;
        // On any failure the partial file is removed, with its own error ignored, and the caller
        // gets false.
        std::filesystem::remove(NativePath(partial), ignored);
        return false;
    }
    return true;
}

} // namespace fxfile

namespace {

using namespace fxfile;

// The whole file, or nothing when it cannot be read or is larger than any of ours.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    if (path.empty())
        return false;
    os::FileReadResult file = os::readFile(path, kMaxFileBytes);
    if (!file.ok())
        return false;
    // bytes changes only when readFile reports success.
    bytes = std::move(file.bytes);
    return true;
}

const uint8_t* Bytes(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

// The header fields common to both kinds of file written by us.
void PutContainerHeader(std::string& bytes, int32_t form, int32_t version, int32_t id, int32_t fxVersion,
                        int32_t count)
{
    // The caller sizes bytes to the whole file first. The byte-size field counts all but the first
    // 8 bytes, so a 1000-byte file records 992.
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    WriteBigEndian32(b + kMagicAt, kContainerMagic);
    WriteBigEndian32(b + kByteSizeAt, static_cast<int32_t>(bytes.size() - 8));
    WriteBigEndian32(b + kFormAt, form);
    WriteBigEndian32(b + kVersionAt, version);
    WriteBigEndian32(b + kIdAt, id);
    WriteBigEndian32(b + kFxVersionAt, fxVersion);
    WriteBigEndian32(b + kCountAt, count);
}

// The checks of a float-form program record in a bank.
bool IsFloatRecord(const uint8_t* record, int numParams)
{
    // A record passes only with the container magic, the float program form, version 1 and exactly
    // NumParams values.
    return ReadBigEndian32(record + kMagicAt) == kContainerMagic &&
           ReadBigEndian32(record + kFormAt) == kProgramFloatMagic &&
           ReadBigEndian32(record + kVersionAt) == 1 && ReadBigEndian32(record + kCountAt) == numParams;
}

} // namespace

void Synth::AnnounceProgramChange()
{
    // The host has no effect record yet while the plug-in is being built.
    if (!loadingInitialBank)
        InformHostOfProgramChange();
}

void Synth::SetFloatValues(const uint8_t* values)
{
    os::ScopedLock hold(Lock());
    // Parameter i is read 4 bytes after parameter i-1. The callers first check that a whole float
    // record, kFloatRecordBytes long, lies within the data.
    for (int i = 0; i < NumParams(); ++i)
        GetParam(i)->SetNormalized(ReadBigEndianFloat(values + 4 * static_cast<size_t>(i)));
}

bool Synth::SaveProgramFile(const std::string& path)
{
    if (path.empty())
        return false;
    std::string bytes;
    {
        // The bytes are built under the lock; the disk write after this block runs without it.
        os::ScopedLock hold(Lock());
        iplug::ByteBuffer chunk;
        WriteChunkHeader(chunk);
        // A serialization failure returns before anything is written, so the old file stays.
        if (!SerializeParams(chunk))
            return false;
        // Zero-filled, so the name field's unused bytes and any gaps between header fields are
        // zero.
        bytes.assign(kProgramChunkAt + static_cast<size_t>(chunk.Size()), '\0');
        PutContainerHeader(bytes, kProgramChunkMagic, 1, Identity().uniqueId, DecimalVersion(), NumParams());
        const std::string name = ProgramName(CurrentProgram()).substr(0, kMaxWrittenNameLength);
        std::memcpy(bytes.data() + kNameAt, name.data(), name.size());
        WriteBigEndian32(reinterpret_cast<uint8_t*>(bytes.data()) + kProgramChunkSizeAt, chunk.Size());
        std::memcpy(bytes.data() + kProgramChunkAt, chunk.Data(), static_cast<size_t>(chunk.Size()));
    }
    return WriteFileReplacing(path, bytes);
}

bool Synth::SaveBankFile(const std::string& path)
{
    if (path.empty())
        return false;
    std::string bytes;
    {
        os::ScopedLock hold(Lock());
        iplug::ByteBuffer chunk;
        WriteChunkHeader(chunk);
        if (!SerializePresets(chunk))
            return false;
        bytes.assign(kBankChunkAt + static_cast<size_t>(chunk.Size()), '\0');
        // Chunk form with version 2 and the program count as its count; the current program's
        // index is stored next so a load can make it current again.
        PutContainerHeader(bytes, kBankChunkMagic, 2, Identity().uniqueId, DecimalVersion(), NumPrograms());
        auto* b = reinterpret_cast<uint8_t*>(bytes.data());
        WriteBigEndian32(b + kCurrentProgramAt, CurrentProgram());
        WriteBigEndian32(b + kBankChunkSizeAt, chunk.Size());
        std::memcpy(bytes.data() + kBankChunkAt, chunk.Data(), static_cast<size_t>(chunk.Size()));
    }
    return WriteFileReplacing(path, bytes);
}

bool Synth::LoadProgramFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    const uint8_t* b = Bytes(bytes);
    const size_t size = bytes.size();
    // Only version 1 is accepted here, and the id must be ours; the form is tested once the lock
    // is held.
    if (size < kProgramHeaderBytes || ReadBigEndian32(b + kMagicAt) != kContainerMagic ||
        ReadBigEndian32(b + kVersionAt) != 1 || ReadBigEndian32(b + kIdAt) != Identity().uniqueId)
        return false;
    // The name is read before the form is known, as both forms keep it at kNameAt.
    const std::string name = ReadName(b + kNameAt);
    const int32_t form = ReadBigEndian32(b + kFormAt);

    os::ScopedLock hold(Lock());
    if (form == kProgramChunkMagic) {
        // Everything is checked before the first value changes: a program that ends
        // early is refused whole.
        if (size < kProgramChunkAt)
            return false;
        iplug::ByteBuffer chunk;
        if (!chunk.Assign(b + kProgramChunkAt, static_cast<int64_t>(size - kProgramChunkAt)))
            return false;
        int pos = 0;
        ReadChunkHeader(chunk, pos);
        // A negative pos means the chunk header could not be read; 8 bytes per parameter must
        // remain after it before UnserializeParams runs.
        if (pos < 0 || !chunk.HasBytes(pos, 8 * NumParams()))
            return false;
        UnserializeParams(chunk, pos);
    } else if (form == kProgramFloatMagic) {
        // The float form needs a whole record, with its values starting at kFloatValuesAt.
        if (size < kFloatRecordBytes)
            return false;
        SetFloatValues(b + kFloatValuesAt);
    } else {
        return false;
    }
    // The loaded values go into the current program under the file's name, and the program is
    // recalled; only then is the host told.
    ModifyCurrentPreset(name.c_str());
    RecallProgram(CurrentProgram());
    AnnounceProgramChange();
    return true;
}

bool Synth::LoadBankFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    const uint8_t* b = Bytes(bytes);
    const size_t size = bytes.size();
    // Unlike a program file, a bank's version is not checked.
    if (size < kBankHeaderBytes || ReadBigEndian32(b + kMagicAt) != kContainerMagic ||
        ReadBigEndian32(b + kIdAt) != Identity().uniqueId)
        return false;
    const int32_t form = ReadBigEndian32(b + kFormAt);

    os::ScopedLock hold(Lock());
    if (form == kBankChunkMagic) {
        if (size < kBankChunkAt)
            return false;
        iplug::ByteBuffer chunk;
        if (!chunk.Assign(b + kBankChunkAt, static_cast<int64_t>(size - kBankChunkAt)))
            return false;
        int pos = 0;
        ReadChunkHeader(chunk, pos);
        // The kit reads a bank whole or not at all; the current program stays current.
        if (pos < 0 || UnserializePresets(chunk, pos) < 0)
            return false;
    } else if (form == kBankFloatMagic) {
        const int32_t announced = ReadBigEndian32(b + kCountAt);
        // Reads at most as many records as there are programs; a negative count reads none.
        const int32_t count = announced < NumPrograms() ? announced : NumPrograms();
        for (int32_t i = 0; i < count; ++i) {
            // Records follow the header back to back: record 2 starts at kBankHeaderBytes plus 2
            // times kFloatRecordBytes.
            const size_t at = kBankHeaderBytes + static_cast<size_t>(i) * kFloatRecordBytes;
            // A damaged or missing record ends the reading; the records before it stay.
            if (at + kFloatRecordBytes > size || !IsFloatRecord(b + at, NumParams()))
                return false;
            // Making program i current first lets SetFloatValues and ModifyCurrentPreset write
            // into program i.
            RecallProgram(i);
            SetFloatValues(b + at + kFloatValuesAt);
            ModifyCurrentPreset(ReadName(b + at + kNameAt).c_str());
        }
        // After every record is read, the program that was current in the file becomes current.
        RecallProgram(ReadBigEndian32(b + kCurrentProgramAt));
    } else {
        return false;
    }
    // Reached only on success, so a bank refused part way is not announced to the host.
    AnnounceProgramChange();
    return true;
}

bool Synth::ParseFactoryBank(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < kBankHeaderBytes)
        return false;
    // Our own resource, so its magics and versions are not looked at; its sizes still are.
    os::ScopedLock hold(Lock());
    const int32_t announced = ReadBigEndian32(bytes + kCountAt);
    // Same header layout and clamp as a float-form bank file.
    const int32_t count = announced < NumPrograms() ? announced : NumPrograms();
    bool complete = true;
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = kBankHeaderBytes + static_cast<size_t>(i) * kFloatRecordBytes;
        // A record cut short stops the loop; the programs filled before it keep their new values,
        // and the result is false.
        if (at + kFloatRecordBytes > size) {
            complete = false;
            break;
        }
        RecallProgram(i);
        SetFloatValues(bytes + at + kFloatValuesAt);
        ModifyCurrentPreset(ReadName(bytes + at + kNameAt).c_str());
    }
    // The recall and the announcement happen however the loop ended, so a short bank still makes
    // its stored current program current.
    RecallProgram(ReadBigEndian32(bytes + kCurrentProgramAt));
    AnnounceProgramChange();
    return complete;
}

} // namespace synth
