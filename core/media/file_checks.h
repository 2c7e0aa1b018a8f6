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
