#include "parameter_notes.h"

namespace norvel::render {

const char* parameterNote(const std::string& title) {
    struct Note {
        const char* title;
        const char* note;
    };
    static const Note notes[] = {
        {"Preset", "the host's program slot; changes nothing audible"},
        {"Bypass", "the host's bypass: the input passes through unchanged"},
        {"Gain", "drive after the -30 dB limiter, into the soft clipper: 0 dB stays near -30 dBFS"},
        {"Body", "low shelf at 320 Hz after the drive: 0 dB keeps the full low end, -10 dB thins it"},
        {"Slay", "how closely the limiter follows the music: 100 % pumps on every peak, lower turns "
                 "it into a steady level drop"},
        {"LoFi", "band-limited colour (880 Hz to 3.3 kHz, presence peak at 3.5 kHz) before the limiter"},
        {"Module On", "the whole effect, switched with a short cross-fade; off leaves Input Gain and Mix"},
        {"Mix", "parallel blend: 100 % is all effect, 0 % the dry input"},
        {"Input Gain", "level into the effect; the dry share of Mix stays as it came in"},
        {"Meter Mode", "what the editor's meter shows; no effect on the sound"},
    };
    for (const Note& note : notes)
        if (title == note.title)
            return note.note;
    return "";
}

} // namespace norvel::render
