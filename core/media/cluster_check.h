#pragma once
// The CRC-32 that Matroska writers put at the head of each cluster. FFmpeg's
// demuxer passes over it, so damage inside a frame's bytes would be decoded
// as a frame by codecs that carry no checksum of their own (FFV1 at its
// first levels): the packets of a cluster whose sum fails are damaged.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class ClusterCheck {
 public:
  // Starts on a Matroska file (nothing is read until asked).
  void open(const std::string& filename);
  // Whether the byte at `pos` lies in a cluster whose checksum fails.
  // Clusters are read only when a position in them is asked about.
  bool damaged(std::int64_t pos);
  // The segment's headers that time and size every frame (Info, Tracks):
  // the name of the first whose checksum fails, or empty. FFmpeg reads
  // them without checking.
  std::string damaged_header();

 private:
  enum class Sum { unchecked, right, wrong };
  struct Cluster {
    std::int64_t start, end;
    Sum sum;
  };
  bool start_walk();
  bool read_header(std::int64_t at, std::uint32_t& id, std::int64_t& size, std::int64_t& data);
  bool check(std::int64_t data, std::int64_t end);

  std::string filename_;
  std::ifstream in_;
  std::int64_t next_ = -1;  // where the walk over the segment's elements goes on; -1: it cannot
  std::int64_t end_ = 0;    // the segment's end
  std::int64_t segment_data_ = -1;
  std::vector<Cluster> checked_;  // the clusters walked over, in file order
  std::vector<unsigned char> buffer_;
};
