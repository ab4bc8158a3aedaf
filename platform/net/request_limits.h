#pragma once

// What each kind of request may take from its peer: how long it may go without a byte moving,
// how long it may take in all, and how large an answer it takes. One definition per kind, here;
// sendRequest (network_reply.h) holds every request to its own.

#include <QtGlobal>

#include <chrono>

namespace gridhawk {

struct RequestLimits {
    // The longest without a byte moving either way: a peer that takes the request and says nothing.
    std::chrono::milliseconds idle;
    // The longest from sending to the answer's last byte, however the bytes move: a peer that sends
    // one byte now and then. A request's upload adds the time its bytes take at the slowest rate
    // waited for (limits::kSlowestUploadBytesPerSecond), in whole seconds.
    std::chrono::milliseconds deadline;
    // The most bytes of answer taken. An answer that declares or brings more is refused.
    qint64 bodyCap;
};

namespace limits {

using namespace std::chrono_literals;

inline constexpr qint64 KiB = 1024;
inline constexpr qint64 MiB = 1024 * KiB;

// An upload this slow still gets to the end: its deadline grows by its size at this rate.
inline constexpr qint64 kSlowestUploadBytesPerSecond = 16 * KiB;

// The AI service. A chat answer is a few KB of JSON, a transcript less; the speech of one line is
// an MP3 of about 20 KB a second (1.2 MB for a 60 s line).
inline constexpr RequestLimits kAiChat{60s, 120s, 2 * MiB};
inline constexpr RequestLimits kAiTranscription{60s, 120s, 1 * MiB};
inline constexpr RequestLimits kAiSpeech{60s, 90s, 8 * MiB};

// A picture shown in the program (avatars): a few hundred KB at most from our own storage.
inline constexpr RequestLimits kPicture{30s, 60s, 32 * MiB};

// The location lookup answers a small JSON object.
inline constexpr RequestLimits kLocation{10s, 20s, 64 * KiB};

// One page of GIFs or stickers: about 10 KB of JSON per item.
inline constexpr RequestLimits kGifSearch{15s, 30s, 8 * MiB};

// The point-of-view video search: one page of search results.
inline constexpr RequestLimits kVideoSearch{15s, 30s, 1 * MiB};

// The site's welcome mail hook answers a few words; the sign-up waits for it.
inline constexpr RequestLimits kWelcomeMail{15s, 30s, 64 * KiB};

// The shared server: documents, queries (a page of chat, listings or paints) and function results;
// files come and go through storage addresses, not through these answers.
inline constexpr RequestLimits kSharedServer{30s, 60s, 16 * MiB};

}  // namespace limits

}  // namespace gridhawk
