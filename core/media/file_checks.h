#pragma once
// What a file's headers are checked for before its frames are trusted:
// each check says what is wrong into `error` and returns its code (< 0), or
// returns 0. Checks that read the file through leave `fmt` at its end
// (`read_through`): the caller opens it again.
#include <string>

#include "media/av_handles.h"
#include "system/error.h"

// A video stream whose header claims a frame larger than a camera makes:
// refused before any decoder allocates for it.
int check_frame_sizes(const AVFormatContext* fmt, Error& error);

// Whether an AVI's index lists a last frame other than its header's: one
// entry lost or added moves every later frame, so it is not to be sought by.
bool avi_index_disagrees(const AVFormatContext* fmt, const AVStream* st);

// An AVI whose main header and stream header disagree on the frame rate.
int check_avi_frame_rate(const AVFormatContext* fmt, const AVStream* st, const std::string& filename, Error& error);

// An MP4 whose video track's own time scale (its media header) disagrees
// with the movie's on how long the track is: one damaged scale would time
// every frame wrong, in order and without a gap.
int check_mp4_time_scale(const AVFormatContext* fmt, const AVStream* st, const std::string& filename, Error& error);

// Whether an ASF's file properties disagree on how long it is: its play
// duration less the preroll against its send duration. One bit of either
// would end the video early or late; its length is then its packets'.
bool asf_length_doubtful(const AVFormatContext* fmt, const std::string& filename);

// An AVI whose movi list holds more frames of the stream than its index
// lists (a chunk written twice by a recorder's retry): read in order, every
// frame after the extra one would come a frame late, and nothing says
// which one it is.
int check_avi_extra_frames(const AVFormatContext* fmt, int index, const std::string& filename, Error& error);

// A whole AVI (its index closes it) that the index cannot place, whose
// frames read in order fall short of its header's count: a chunk was cut
// out somewhere, and every later frame would come early.
int check_avi_frame_count(AVFormatContext* fmt, int index, const std::string& filename, AVPacket* scratch,
                          bool& read_through, Error& error);

// The stream that holds the recording: of the video streams but cover
// pictures the longest, among equals the one FFmpeg ranks best; negative
// when none.
int best_video_stream(AVFormatContext* fmt, AVPacket* scratch, bool& read_through);

// Whether a transport stream ends inside one of its packets: it was cut.
bool ends_inside_a_packet(AVFormatContext* fmt);
