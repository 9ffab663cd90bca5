// The VST program (.fxp) and bank (.fxb) files of the synthesizer: the layout of the
// big-endian container in its chunk and float forms, and safe replacing of a file.
#pragma once

#include "vst2_abi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace synth::fxfile {

constexpr int32_t kContainerMagic = vstFourCC('C', 'c', 'n', 'K');
constexpr int32_t kProgramChunkMagic = vstFourCC('F', 'P', 'C', 'h');
constexpr int32_t kProgramFloatMagic = vstFourCC('F', 'x', 'C', 'k');
constexpr int32_t kBankChunkMagic = vstFourCC('F', 'B', 'C', 'h');
constexpr int32_t kBankFloatMagic = vstFourCC('F', 'x', 'B', 'k');

// Offsets shared by both kinds of file.
constexpr size_t kMagicAt = 0;
constexpr size_t kByteSizeAt = 4;
constexpr size_t kFormAt = 8;
constexpr size_t kVersionAt = 12;
constexpr size_t kIdAt = 16;
constexpr size_t kFxVersionAt = 20;
constexpr size_t kCountAt = 24; // numParams of a program, numPrograms of a bank

// A program: the name field, then the chunk size and chunk (chunk form) or the
// floats (float form). A float-form program is also the record of a float-form bank.
constexpr size_t kNameAt = 28;
constexpr size_t kNameBytes = 28;
constexpr size_t kProgramHeaderBytes = 56;
constexpr size_t kProgramChunkSizeAt = 56;
constexpr size_t kProgramChunkAt = 60;
constexpr size_t kFloatValuesAt = 56;
constexpr size_t kFloatRecordBytes = kFloatValuesAt + 60 * 4; // 296

// A bank: the current program, 124 reserved bytes, then the chunk size and chunk
// (chunk form) or the program records (float form).
constexpr size_t kCurrentProgramAt = 28;
constexpr size_t kBankHeaderBytes = 156;
constexpr size_t kBankChunkSizeAt = 156;
constexpr size_t kBankChunkAt = 160;

// No program or bank of this synthesizer comes near this; bigger files are refused
// before they are read.
constexpr size_t kMaxFileBytes = 1024 * 1024;

// Program names in files: written cut to 27 characters and a zero, read up to the
// first zero of the 28-byte field.
constexpr size_t kMaxWrittenNameLength = 27;

int32_t ReadBigEndian32(const uint8_t* at);
void WriteBigEndian32(uint8_t* at, int32_t value);
float ReadBigEndianFloat(const uint8_t* at);
void WriteBigEndianFloat(uint8_t* at, float value);
// The name field at `at`: its bytes up to the first zero, never past the field.
std::string ReadName(const uint8_t* at);

// Writes the bytes to a file beside path, then puts that file in path's place, so
// a failed write never leaves a damaged or half-written file where the old one was.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

} // namespace synth::fxfile
