/*
 * Turns the score's text into a Module one line at a time, throwing ScoreError at the first
 * mistake. Outside a block a line goes to keyword(), which records channels, groups, kits, echoes
 * and order; inside one it goes to block_line(), which has steps() parse the tokens and then
 * writes the cells into the newest pattern. The line "end" calls end_block(), which checks the
 * lengths, fills the echo channels and makes the block's name known to later order lines. Names
 * are looked up as they are read, so a channel, group or block must be defined before it is used.
 */
#include "player/tune/score.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>

namespace lanterns::player::tune {

namespace {

struct Channel {
    std::string name;
    uint8_t instrument = 0;
    // Unset, the notes carry no panning effect; the same goes for volume and the volume column.
    std::optional<uint8_t> pan;
    std::optional<uint8_t> volume;
    std::map<char, uint8_t> kit;  // letter to instrument
};

// source and target are indices into channels_; volume is a fraction out of 64.
struct Echo {
    size_t source = 0;
    size_t target = 0;
    int rows = 0;
    int volume = 0;
};

// What one token puts into the channels it is written for: a cell for each
// (an empty one changes nothing) and the rows it lasts.
struct Step {
    std::vector<Cell> cells;
    // Only the first of these rows receives the cells; the rest stay empty, so the note holds.
    int rows = 1;
};

class Reader {
  public:
    // Both references are kept, so the names and the module must outlive the reader.
    Reader(const std::vector<std::string>& instruments, Module& module)
        : instruments_(instruments), module_(module) {}

    void line(int number, const std::string& text);
    void finish();

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw ScoreError("score line " + std::to_string(line_number_) + ": " + what);
    }
    int number(const std::string& word, int low, int high) const;
    uint8_t instrument(const std::string& name) const;
    size_t channel(const std::string& name) const;
    void keyword(const std::vector<std::string>& words);
    void block_line(const std::vector<std::string>& words);
    std::vector<Step> steps(const std::vector<std::string>& tokens, size_t& at,
                            const std::vector<size_t>& channels, bool in_repeat) const;
    Cell note_cell(const std::string& token, const Channel& channel) const;
    void end_block();

    const std::vector<std::string>& instruments_;
    Module& module_;
    int line_number_ = 0;
    std::vector<Channel> channels_;
    std::map<std::string, std::vector<size_t>> groups_;
    std::vector<Echo> echoes_;
    // Block name to its index in module_.patterns. A block is entered when it ends, not when it
    // opens.
    std::map<std::string, uint8_t> blocks_;
    // The name of the block being read; while it is set, lines are channel lines or "end", never
    // keywords.
    std::optional<std::string> open_block_;
    std::vector<int> cursors_;  // rows written so far, per channel, in the open block
    bool has_order_ = false;
};

// Splits a line into words, with brackets and parentheses words of their own.
// A comment starts with a "#" that begins a word (a sharp follows a letter).
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (const char c : text) {
        if (c == '#' && word.empty()) break;
        // The cast keeps a negative char from being undefined behaviour in isspace. A carriage
        // return left at a line's end counts as space and vanishes here.
        if (std::isspace(static_cast<unsigned char>(c))) {
            flush();
        } else if (c == '[' || c == ']' || c == '(' || c == ')') {
            flush();
            // Because brackets stand alone, "(c4 d4)*2" becomes ( c4 d4 ) *2, and the count after
            // a bracket is a word of its own, while "c4*2" stays one word.
            words.emplace_back(1, c);
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

// The whole word must be the number: an empty word, trailing letters, a leading plus or an
// overflow fails just as a value outside low..high does.
int Reader::number(const std::string& word, int low, int high) const {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) {
        fail("expected a number " + std::to_string(low) + ".." + std::to_string(high) + ", got " +
             word);
    }
    return value;
}

uint8_t Reader::instrument(const std::string& name) const {
    const auto it = std::find(instruments_.begin(), instruments_.end(), name);
    if (it == instruments_.end()) fail("no instrument " + name);
    // Counted from 1, since 0 in a cell means no instrument.
    return static_cast<uint8_t>(it - instruments_.begin() + 1);
}

size_t Reader::channel(const std::string& name) const {
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i].name == name) return i;
    }
    fail("no channel " + name);
}

void Reader::line(int number_of_line, const std::string& text) {
    // Set before anything is parsed, so that fail() names this line.
    line_number_ = number_of_line;
    const std::vector<std::string> words = split(text);
    if (words.empty()) return;
    if (open_block_) {
        if (words[0] == "end") {
            end_block();
        } else {
            block_line(words);
        }
        return;
    }
    keyword(words);
}

// A known keyword with the wrong number of words matches no branch and ends in the last one, whose
// message gives the count.
void Reader::keyword(const std::vector<std::string>& words) {
    const std::string& key = words[0];
    const size_t count = words.size();
    if (key == "title") {
        std::string title;
        for (size_t i = 1; i < count; ++i) title += (i > 1 ? " " : "") + words[i];
        module_.name = title;
    } else if (key == "tempo" && count == 2) {
        module_.tempo_bpm = number(words[1], 32, 255);
    } else if (key == "speed" && count == 2) {
        // An odd count means that the settings after the instrument come in pairs of name and
        // value.
        module_.speed = number(words[1], 1, 31);
    } else if (key == "channel" && count >= 3 && count % 2 == 1) {
        // Cells are laid out by the number of channels, so a channel added after a pattern exists
        // would put that pattern's rows out of step.
        if (!blocks_.empty()) fail("channels come before the blocks");
        Channel added{words[1], instrument(words[2]), {}, {}, {}};
        for (size_t i = 3; i < count; i += 2) {
            if (words[i] == "pan") {
                added.pan = static_cast<uint8_t>(number(words[i + 1], 0, 255));
            } else if (words[i] == "volume") {
                added.volume = static_cast<uint8_t>(number(words[i + 1], 0, 64));
            } else {
                fail("unknown channel setting " + words[i]);
            }
        }
        channels_.push_back(added);
    } else if (key == "group" && count >= 3) {
        std::vector<size_t> members;
        for (size_t i = 2; i < count; ++i) members.push_back(channel(words[i]));
        groups_[words[1]] = members;
    } else if (key == "kit" && count >= 3) {
        Channel& drums = channels_[channel(words[1])];
        for (size_t i = 2; i < count; ++i) {
            if (words[i].size() < 3 || words[i][1] != '=') fail("a kit entry is LETTER=INSTRUMENT");
            // "k=kick" maps k to the instrument named from the third character on. Once a channel
            // has a kit, its single tokens are read as hits and no longer as notes.
            drums.kit[words[i][0]] = instrument(words[i].substr(2));
        }
    } else if (key == "echo" && count == 5) {
        echoes_.push_back(Echo{channel(words[1]), channel(words[2]), number(words[3], 1, 64),
                               number(words[4], 0, 64)});
    } else if (key == "block" && count == 3) {
        if (channels_.empty() || channels_.size() % 2 != 0)
            fail("an even number of channels, at least 2");
        if (blocks_.count(words[1])) fail("block " + words[1] + " twice");
        open_block_ = words[1];
        module_.channels = static_cast<int>(channels_.size());
        Pattern pattern;
        pattern.rows = number(words[2], 1, 256);
        pattern.cells.assign(static_cast<size_t>(pattern.rows) * channels_.size(), Cell{});
        // The pattern joins the module as soon as the block opens, so patterns.back() is the open
        // block until its "end".
        module_.patterns.push_back(pattern);
        cursors_.assign(channels_.size(), 0);
    } else if (key == "order" && count >= 2) {
        // Taken before the line's blocks are added, so it is the index of the section's first
        // entry: after an order line of 4 blocks, the next section starts at 4.
        module_.section_starts.push_back(module_.order.size());
        for (size_t i = 1; i < count; ++i) {
            const auto it = blocks_.find(words[i]);
            if (it == blocks_.end()) fail("no block " + words[i]);
            module_.order.push_back(it->second);
        }
        has_order_ = true;
    } else {
        fail("cannot read \"" + key + "\" with " + std::to_string(count - 1) + " words after it");
    }
}

// A note: letter, optional sharp or flat, octave, then "!V" and "@NAME" in
// any order.
Cell Reader::note_cell(const std::string& token, const Channel& target) const {
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    size_t at = 0;
    const char letter = token[at++];
    if (letter < 'a' || letter > 'g') fail("not a note: " + token);
    int semitone = kSemitones[letter - 'a'];
    if (at < token.size() && (token[at] == '#' || token[at] == 'b')) {
        semitone += token[at] == '#' ? 1 : -1;
        ++at;
    }
    if (at >= token.size() || token[at] < '0' || token[at] > '7')
        fail("a note needs its octave: " + token);
    // Semitones from C-0, plus 1 because 0 means no note: c4 is 12 * 4 + 0 + 1 = 49, and a4 is 58.
    const int note = 12 * (token[at++] - '0') + semitone + 1;
    // A sharp or flat can leave the range even with a valid octave: cb0 gives 0, which is no note,
    // and b#7 gives 97, which is the release.
    if (note < 1 || note > kMaxNote) fail("note out of range: " + token);
    Cell cell{static_cast<uint8_t>(note), target.instrument, 0, 0, 0};
    // The channel's volume is the default; a "!V" in the token replaces it.
    std::optional<uint8_t> volume = target.volume;
    // Each pass takes one suffix, from its mark up to the next mark or the end: "c4!32@bell"
    // yields 32, then bell. A repeated mark overrides the earlier one.
    while (at < token.size()) {
        const size_t next = token.find_first_of("!@", at + 1);
        const std::string part =
            token.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (token[at] == '!') {
            volume = static_cast<uint8_t>(number(part, 0, 64));
        } else if (token[at] == '@') {
            cell.instrument = instrument(part);
        } else {
            fail("cannot read " + token);
        }
        at = next == std::string::npos ? token.size() : next;
    }
    // The offset keeps an explicit level of 0 apart from an empty volume column.
    if (volume) cell.volume = static_cast<uint8_t>(0x10 + *volume);
    if (target.pan) {
        cell.effect = kEffectSetPanning;
        cell.parameter = *target.pan;
    }
    return cell;
}

// Parses from tokens[at], moving `at` past what it uses. A "(" recurses with in_repeat set; that
// call returns just after its ")", leaving the count for the caller to read. The outermost call
// runs to the end of the line.
std::vector<Step> Reader::steps(const std::vector<std::string>& tokens, size_t& at,
                                const std::vector<size_t>& channels, bool in_repeat) const {
    std::vector<Step> result;
    const Cell nothing{};
    while (at < tokens.size()) {
        const std::string token = tokens[at++];
        if (token == "|") continue;
        if (token == ")") {
            if (!in_repeat) fail("a ) without its (");
            return result;
        }
        // What follows a token: its length "*N" (or the repeat count of a group).
        auto times = [&]() {
            if (at < tokens.size() && tokens[at].starts_with("*"))
                return number(tokens[at++].substr(1), 1, 256);
            return 1;
        };
        if (token == "(") {
            const std::vector<Step> inner = steps(tokens, at, channels, true);
            const int count = times();
            // The steps are copied out, so nested repeats multiply: ((c4)*2 d4)*3 gives 9 steps.
            for (int i = 0; i < count; ++i) result.insert(result.end(), inner.begin(), inner.end());
            continue;
        }
        Step step{std::vector<Cell>(channels.size(), nothing), 1};
        if (token == "[") {
            size_t member = 0;
            while (at < tokens.size() && tokens[at] != "]") {
                if (member == channels.size())
                    fail("a chord with more notes than its group has channels");
                // Notes go to the group's channels in order; with fewer notes than channels, the
                // remaining ones get an empty cell and keep sounding what they had. Kits are not
                // consulted here.
                step.cells[member] = note_cell(tokens[at++], channels_[channels[member]]);
                ++member;
            }
            if (at == tokens.size()) fail("a [ without its ]");
            ++at;
        } else {
            std::string word = token;
            const size_t star = word.find('*');
            // The length is cut off first, so that note_cell() sees only the note and its
            // suffixes.
            if (star != std::string::npos) {
                step.rows = number(word.substr(star + 1), 1, 256);
                word = word.substr(0, star);
            }
            const Channel& target = channels_[channels[0]];
            // A hold writes nothing: the cells stay empty and just the rows pass.
            if (word == ".") {
            } else if (word == "-") {
                for (Cell& cell : step.cells) cell.note = kNoteOff;
            } else if (channels.size() != 1) {
                fail("a group takes chords, holds and releases: " + token);
            } else if (!target.kit.empty()) {
                const auto hit = target.kit.find(word[0]);
                if (hit == target.kit.end())
                    fail("no kit hit " + word + " on channel " + target.name);
                // A copy, so the hit's instrument does not stick to the channel, while its volume
                // and panning still apply.
                Channel as_hit = target;
                as_hit.instrument = hit->second;
                // A hit is a C-4 with the letter's instrument; what follows the letter is kept, so
                // "k!40" is read as "c4!40".
                step.cells[0] = note_cell("c4" + word.substr(1), as_hit);
            } else {
                step.cells[0] = note_cell(word, target);
            }
        }
        if (token == "[") step.rows = times();
        result.push_back(step);
    }
    if (in_repeat) fail("a ( without its )");
    return result;
}

// Adds one line's steps where the channel's previous line in this block stopped. A group's name is
// tried before a channel's.
void Reader::block_line(const std::vector<std::string>& words) {
    std::vector<size_t> channels;
    const auto group = groups_.find(words[0]);
    if (group != groups_.end()) {
        channels = group->second;
    } else {
        channels = {channel(words[0])};
    }
    for (const size_t c : channels) {
        for (const Echo& echo : echoes_) {
            if (echo.target == c)
                fail("channel " + channels_[c].name + " is an echo and plays on its own");
        }
        // A group's steps go to the same rows in its channels, so they must all have been filled
        // equally far.
        if (cursors_[c] != cursors_[channels[0]])
            fail("the channels of group " + words[0] + " are at different rows");
    }
    size_t at = 1;
    const std::vector<Step> written = steps(words, at, channels, false);
    Pattern& pattern = module_.patterns.back();
    int row = cursors_[channels[0]];
    for (const Step& step : written) {
        // Checked before writing, which keeps the index below inside the pattern: from row 60 of
        // 64, "c4*4" just fits and "c4*5" fails.
        if (row + step.rows > pattern.rows)
            fail("runs past the block's " + std::to_string(pattern.rows) + " rows");
        for (size_t i = 0; i < channels.size(); ++i) {
            pattern.cells[static_cast<size_t>(row) * channels_.size() + channels[i]] =
                step.cells[i];
        }
        row += step.rows;
    }
    for (const size_t c : channels) cursors_[c] = row;
}

void Reader::end_block() {
    Pattern& pattern = module_.patterns.back();
    for (size_t c = 0; c < channels_.size(); ++c) {
        const bool is_echo = std::any_of(echoes_.begin(), echoes_.end(),
                                         [&](const Echo& e) { return e.target == c; });
        // A channel with no rows written is silent for the block and accepted; one begun must
        // reach the end. Echo targets are filled below, so their cursors say nothing.
        if (!is_echo && cursors_[c] != 0 && cursors_[c] != pattern.rows) {
            fail("block " + *open_block_ + ": channel " + channels_[c].name + " fills " +
                 std::to_string(cursors_[c]) + " of " + std::to_string(pattern.rows) + " rows");
        }
    }
    const size_t width = channels_.size();
    // Echoes run in the order they were declared, so one whose source is itself an echo needs that
    // echo declared first.
    for (const Echo& echo : echoes_) {
        // Starts at the last row whose copy still fits: with 64 rows and a delay of 3, row 60
        // lands on 63. Later notes are dropped and do not carry into the next block; a delay as
        // long as the block copies nothing.
        for (int row = pattern.rows - 1 - echo.rows; row >= 0; --row) {
            const Cell source = pattern.cells[static_cast<size_t>(row) * width + echo.source];
            if (source.note == kNoNote) continue;
            Cell repeat = source;
            // A release is copied unchanged, as it has no volume or panning to adapt.
            if (source.note != kNoteOff) {
                // An empty volume column counts as 64. A source at 48 with an echo volume of 32
                // gives 48 * 32 / 64 = 24, rounded down.
                const int level = source.volume ? source.volume - 0x10 : 64;
                repeat.volume = static_cast<uint8_t>(0x10 + level * echo.volume / 64);
                // The copy keeps the source's instrument but takes the target channel's panning,
                // or no effect if it has none.
                repeat.effect = channels_[echo.target].pan ? kEffectSetPanning : 0;
                repeat.parameter = channels_[echo.target].pan.value_or(0);
            }
            pattern.cells[static_cast<size_t>(row + echo.rows) * width + echo.target] = repeat;
        }
    }
    blocks_[*open_block_] = static_cast<uint8_t>(module_.patterns.size() - 1);
    open_block_.reset();
}

void Reader::finish() {
    if (open_block_) fail("block " + *open_block_ + " has no end");
    if (!has_order_) fail("no order");
}

}  // namespace

// Lines count from 1. When ScoreError is thrown, the module keeps what had been read up to that
// point.
void read_score(const std::string& text, const std::vector<std::string>& instruments,
                Module& module) {
    Reader reader(instruments, module);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) reader.line(++number, line);
    reader.finish();
}

}  // namespace lanterns::player::tune
