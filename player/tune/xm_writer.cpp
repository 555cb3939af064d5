/*
 * Serialises a module into bytes, throwing ModuleError when a checked limit is broken.
 * write_xm_head validates the song-wide values before writing the header and then the patterns,
 * each of which checks its own shape. write_xm_instrument needs no module, so instruments can be
 * written independently. write_xm joins these same pieces, and the order is fixed: head first,
 * then instruments in the sequence the patterns number them.
 */
#include "player/tune/xm_writer.h"

#include <algorithm>
#include <string>

#include "player/tune/byte_writer.h"

namespace lanterns::player::tune {

namespace {

// Layout of the file: a 60-byte identification, the song header of 276 bytes
// (its size field counts itself), the patterns, then the instruments, each
// with its sample header and the sample's 16-bit frames stored as differences.
constexpr uint32_t kSongHeaderBytes = 276;
constexpr uint32_t kPatternHeaderBytes = 9;
constexpr uint32_t kInstrumentHeaderBytes = 263;
constexpr uint32_t kSampleHeaderBytes = 40;
constexpr uint16_t kFormatVersion = 0x0104;
constexpr size_t kMaxEnvelopePoints = 12;

void check(bool condition, const std::string& what) {
    if (!condition) throw ModuleError(what);
}

// The identification is 17 + 20 + 1 + 20 + 2 = 60 bytes. The header proper is a 4-byte size, eight
// 16-bit fields and 256 order bytes, which makes kSongHeaderBytes. Adding or dropping a field
// breaks that sum.
void write_song_header(ByteWriter& out, const Module& module, size_t instrument_count) {
    out.text("Extended Module: ", 17);
    out.text(module.name, 20, ' ');
    out.u8(0x1A);
    out.text("lanterns tune maker", 20, ' ');
    out.u16(kFormatVersion);
    out.u32(kSongHeaderBytes);
    out.u16(static_cast<uint32_t>(module.order.size()));
    out.u16(static_cast<uint32_t>(module.restart_position));
    out.u16(static_cast<uint32_t>(module.channels));
    out.u16(static_cast<uint32_t>(module.patterns.size()));
    out.u16(static_cast<uint32_t>(instrument_count));
    out.u16(1);  // linear frequency table
    out.u16(static_cast<uint32_t>(module.speed));
    out.u16(static_cast<uint32_t>(module.tempo_bpm));
    // The order table has a fixed length; the count written above tells a reader where the real
    // entries end.
    for (size_t i = 0; i < 256; ++i) out.u8(i < module.order.size() ? module.order[i] : 0);
}

// Packed cells: a first byte with bit 7 set says which of note, instrument,
// volume, effect and parameter follow (bits 0..4); an empty cell is 80h alone.
void write_pattern(ByteWriter& out, const Pattern& pattern, int channels) {
    check(pattern.rows >= 1 && pattern.rows <= 256, "a pattern has 1 to 256 rows");
    check(pattern.cells.size() == static_cast<size_t>(pattern.rows * channels),
          "a pattern's cells do not fill its rows");
    out.u32(kPatternHeaderBytes);
    out.u8(0);  // packing type
    out.u16(static_cast<uint32_t>(pattern.rows));
    // The packed size is known only after the cells are written, so its place is remembered and
    // patched below.
    const size_t size_at = out.size();
    out.u16(0);
    const size_t data_start = out.size();
    for (const Cell& cell : pattern.cells) {
        // A zero field is left out and reads back as zero. A cell with note 49 and volume 40h has
        // fields 1 | 4 = 5 and packs to 85h, 49, 40h. An effect of 0 with a nonzero parameter
        // still keeps its parameter.
        const uint8_t fields = (cell.note ? 1 : 0) | (cell.instrument ? 2 : 0) |
                               (cell.volume ? 4 : 0) | (cell.effect ? 8 : 0) |
                               (cell.parameter ? 16 : 0);
        out.u8(0x80 | fields);
        if (cell.note) out.u8(cell.note);
        if (cell.instrument) out.u8(cell.instrument);
        if (cell.volume) out.u8(cell.volume);
        if (cell.effect) out.u8(cell.effect);
        if (cell.parameter) out.u8(cell.parameter);
    }
    const size_t data_bytes = out.size() - data_start;
    // The size field has 16 bits. The fullest pattern the head allows, 256 rows of 32 channels at
    // 6 bytes a cell, takes 49152.
    check(data_bytes <= 0xFFFF, "a pattern packs to more than 65535 bytes");
    out.patch_u16(size_at, static_cast<uint32_t>(data_bytes));
}

// Writes all 12 slots, 48 bytes, whatever the envelope holds, because the fields after it sit at
// fixed offsets. The point count written later says how many are real.
void write_envelope_points(ByteWriter& out, const Envelope& envelope) {
    for (size_t i = 0; i < kMaxEnvelopePoints; ++i) {
        const EnvelopePoint point =
            i < envelope.points.size() ? envelope.points[i] : EnvelopePoint{};
        out.u16(point.tick);
        out.u16(point.level);
    }
}

void write_instrument(ByteWriter& out, const Instrument& instrument) {
    const Envelope& envelope = instrument.volume_envelope;
    check(envelope.points.size() <= kMaxEnvelopePoints,
          instrument.name + ": more than 12 envelope points");
    // A negative sustain point means none and passes here. An empty envelope accepts only a
    // negative one, since even 0 is not below its size.
    check(envelope.sustain_point < static_cast<int>(envelope.points.size()),
          instrument.name + ": sustain point past the envelope");
    const Sample& sample = instrument.sample;
    check(sample.loop_start + sample.loop_length <= sample.frames.size(),
          instrument.name + ": loop past the end of the sample");

    // The header's padding is measured from here, so nothing may be written before its size field.
    const size_t start = out.size();
    out.u32(kInstrumentHeaderBytes);
    out.text(instrument.name, 22);
    out.u8(0);
    out.u16(1);  // one sample
    out.u32(kSampleHeaderBytes);
    out.zeros(96);  // every note plays sample 0
    write_envelope_points(out, envelope);
    write_envelope_points(out, Envelope{});  // no panning envelope
    out.u8(static_cast<uint32_t>(envelope.points.size()));
    out.u8(0);
    // No sustain is stored as point 0; the flag bit below, not this value, tells a reader whether
    // to hold.
    out.u8(static_cast<uint32_t>(std::max(envelope.sustain_point, 0)));
    out.u8(0);  // volume loop start and end: unused
    out.u8(0);
    out.zeros(3);  // panning sustain and loop
    const bool has_envelope = !envelope.points.empty();
    // Bit 0 turns the envelope on and bit 1 its sustain, so an envelope with a sustain point gives
    // 3.
    out.u8((has_envelope ? 1 : 0) | (has_envelope && envelope.sustain_point >= 0 ? 2 : 0));
    out.u8(0);  // panning envelope off
    out.u8(0);  // vibrato waveform: sine
    out.u8(instrument.vibrato_sweep);
    out.u8(instrument.vibrato_depth);
    out.u8(instrument.vibrato_rate);
    out.u16(instrument.fadeout);
    // The fields so far take 241 bytes, leaving 22 zeros. A new field above shrinks the padding by
    // itself, as long as the total stays within 263.
    out.zeros(kInstrumentHeaderBytes - (out.size() - start));

    // Lengths and loop points count bytes: two a frame.
    out.u32(static_cast<uint32_t>(sample.frames.size() * 2));
    out.u32(sample.loop_start * 2);
    out.u32(sample.loop_length * 2);
    out.u8(sample.volume);
    out.u8(static_cast<uint8_t>(sample.finetune));
    out.u8((sample.loop_length > 0 ? 1 : 0) | 0x10);  // forward loop, 16-bit
    out.u8(sample.panning);
    out.u8(static_cast<uint8_t>(sample.relative_note));
    out.u8(0);
    out.text(instrument.name, 22);

    int16_t previous = 0;
    for (const int16_t frame : sample.frames) {
        // The first difference is taken from 0, so it is the first frame itself. Differences wrap
        // at 16 bits: from 30000 to -30000 is -60000, stored as 5536, and a reader's 16-bit sum
        // 30000 + 5536 wraps back to -30000.
        out.u16(static_cast<uint16_t>(frame - previous));
        previous = frame;
    }
}

}  // namespace

std::vector<uint8_t> write_xm_head(const Module& module, size_t instrument_count) {
    check(module.channels >= 2 && module.channels <= 32 && module.channels % 2 == 0,
          "the channel count is even, 2 to 32");
    check(!module.order.empty() && module.order.size() <= 256, "the order has 1 to 256 entries");
    // Order entries are single bytes, so they can name patterns 0..255 and no more.
    check(module.patterns.size() <= 256, "at most 256 patterns");
    check(instrument_count <= 128, "at most 128 instruments");
    check(module.speed >= 1 && module.speed <= 31, "the speed is 1 to 31 ticks a row");
    check(module.tempo_bpm >= 32 && module.tempo_bpm <= 255, "the tempo is 32 to 255");
    for (const uint8_t pattern : module.order) {
        check(pattern < module.patterns.size(), "the order names a pattern that does not exist");
    }
    ByteWriter out;
    write_song_header(out, module, instrument_count);
    for (const Pattern& pattern : module.patterns) write_pattern(out, pattern, module.channels);
    return out.take();
}

std::vector<uint8_t> write_xm_instrument(const Instrument& instrument) {
    ByteWriter out;
    write_instrument(out, instrument);
    return out.take();
}

std::vector<uint8_t> write_xm(const Module& module) {
    std::vector<uint8_t> bytes = write_xm_head(module, module.instruments.size());
    for (const Instrument& instrument : module.instruments) {
        const std::vector<uint8_t> part = write_xm_instrument(instrument);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

}  // namespace lanterns::player::tune
