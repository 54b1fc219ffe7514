// The cue map: what every cue number of the sound bank "CueSheet_0" is for. The numbers are the
// bank's (docs/sound-bank.md says how each one sounds); the game names them here once and plays
// them by these names. Drum variants and steps are those of the bar loop (variant = Score mod 4).
#pragma once

#include <cstdint>

namespace zoki::cue {

// ---- The drum groove, four variants of the bar. ----
inline constexpr std::int32_t Kick1 = 0;        // variant 1, steps 0, 4, 8, 12
inline constexpr std::int32_t Snare1 = 1;       // variant 1, steps 2, 6, 10, 14
inline constexpr std::int32_t HighFill3 = 3;    // variant 3, step 12
inline constexpr std::int32_t Kick23 = 4;       // variants 2 and 3, steps 0, 4, 8; variant 2, step 12
inline constexpr std::int32_t LowFill3 = 5;     // variant 3, step 14
inline constexpr std::int32_t Snare23 = 6;      // variants 2 and 3, steps 2, 6, 10; variant 2, step 14
inline constexpr std::int32_t Kick0 = 7;        // variant 0, steps 0, 4, 8, 12
inline constexpr std::int32_t Snare0 = 8;       // variant 0, steps 2, 6, 10, 14

// ---- Voices and events. ----
inline constexpr std::int32_t MilestoneVoice = 2;  // step 8 of the bar at tempo 150; a credits button
inline constexpr std::int32_t Hit = 9;             // the figure touched by an enemy; a credits button
inline constexpr std::int32_t Voice1 = 10;         // the opening voices, one drawn at random
inline constexpr std::int32_t Voice2 = 11;
inline constexpr std::int32_t Voice3 = 12;
inline constexpr std::int32_t Voice4 = 13;
inline constexpr std::int32_t TitleVoice = 14;     // leaving the title
inline constexpr std::int32_t Milestone = 15;      // the end of the bar at tempo 150; a credits button
inline constexpr std::int32_t Pickup = 16;         // the guitar picked up

// ---- Menus: one cue says yes, one says no. ----
/// A panel opened, an open or unlockable choice pressed, a rewarded advert that failed to load;
/// also the cymbal of the credits.
inline constexpr std::int32_t Accept = 18;
/// A panel closed, a locked choice pressed, the advert offer declined.
inline constexpr std::int32_t Refuse = 19;

// ---- The title rhythm and the volume test. ----
inline constexpr std::int32_t Hat = 22;
inline constexpr std::int32_t Bass = 23;

// ---- Footfalls of the walkers that have one of their own (the kind table gives each kind's;
// kind 1 steps on the bass, kinds 2 and 7 on the hat, 3 and 8 on the refusal tone, 9 on the
// cymbal of Accept). ----
inline constexpr std::int32_t ChipStep = 17;    // kind 4
inline constexpr std::int32_t WoodStep = 20;    // kind 5
inline constexpr std::int32_t BellStep = 21;    // kind 10
inline constexpr std::int32_t StringStep = 24;  // kind 6

// ---- The player's moves. ----
inline constexpr std::int32_t VerticalMove = 25;
inline constexpr std::int32_t HorizontalMove = 26;

}  // namespace zoki::cue
