/*
 * Gives each known parameter title a fixed one-line note and an editor caption from one table.
 * Both lookups go through noteOf and return "" for a title the table lacks.
 */
#include "parameter_notes.h"

namespace norvel::render {

namespace {

struct Note {
    const char* title;
    const char* caption; // on the editor's control; "" for none
    const char* note;
};

const Note kNotes[] = {
    {"Preset", "", "the host's program slot; changes nothing audible"},
    {"Bypass", "", "the host's bypass: the input passes through unchanged"},
    {"Gain", "GAIN", "drive after the -30 dB limiter, into the soft clipper: 0 dB stays near -30 dBFS"},
    {"Body", "BODY", "low shelf at 320 Hz after the drive: 0 dB keeps the full low end, -10 dB thins it"},
    {"Slay", "DRIVE",
     "how closely the limiter follows the music: 100 % pumps on every peak, lower turns "
     "it into a steady level drop"},
    {"LoFi", "LO-FI", "band-limited colour before the limiter: a peak near 1.6 kHz, -3 dB at about 470 Hz and 3.7 kHz"},
    {"Module On", "", "the whole effect, switched with a short cross-fade; off leaves Input Gain and Mix"},
    {"Mix", "MIX", "parallel blend: 100 % is all effect, 0 % the dry input"},
    {"Input Gain", "INPUT", "level into the effect; the dry share of Mix stays as it came in"},
    {"Meter Mode", "", "what the editor's meter shows; no effect on the sound"},
};

// Titles match exactly and case-sensitively, so a title that differs in case or spacing from the
// table gets no note or caption.
const Note* noteOf(const std::string& title) {
    for (const Note& note : kNotes)
        if (title == note.title)
            return &note;
    // A null result lets both public lookups fall back to "" with one shared search.
    return nullptr;
}

} // namespace

const char* parameterNote(const std::string& title) {
    const Note* note = noteOf(title);
    return note ? note->note : "";
}

// A parameter such as Bypass has a note but an empty caption, so an empty caption does not mean
// the title is unknown.
const char* parameterCaption(const std::string& title) {
    const Note* note = noteOf(title);
    return note ? note->caption : "";
}

} // namespace norvel::render
