/*
 * Walks the elements of a Matroska segment by their headers and compares the CRC-32 stored at the
 * head of an element with the sum of the bytes after it. Opening a file places the walk at the
 * segment's data; questions about positions then extend the list of clusters only as far as needed
 * and reuse the verdicts already reached. One stream serves all reads, so its error state is
 * cleared before each seek.
 */
#include "media/cluster_check.h"

#include <algorithm>

extern "C" {
#include <libavutil/crc.h>
}

namespace {
constexpr std::uint32_t kEbml = 0x1A45DFA3, kSegment = 0x18538067, kCluster = 0x1F43B675, kCrc32 = 0xBF,
                        kInfo = 0x1549A966, kTracks = 0x1654AE6B;
// Larger clusters are not read whole to be checked.
constexpr std::int64_t kMaxChecked = std::int64_t{64} << 20;
}  // namespace

void ClusterCheck::open(const std::string& filename) {
  if (filename == filename_ && in_.is_open()) return;  // the same file: what was checked stands
  filename_ = filename;
  in_.close();
  in_.clear();
  next_ = segment_data_ = -1;
  checked_.clear();
  if (start_walk()) return;
  next_ = -1;
}

// An element's id and size (-1: unknown), and where its data starts.
bool ClusterCheck::read_header(std::int64_t at, std::uint32_t& id, std::int64_t& size, std::int64_t& data) {
  unsigned char b[12] = {};
  in_.clear();
  if (!in_.seekg(at)) return false;
  in_.read(reinterpret_cast<char*>(b), sizeof b);
  const std::streamsize got = in_.gcount();
  // The leading zero bits of the first byte tell the id's length, and the marker bit stays in the
  // id: 0x1F begins 0001, so a cluster's id takes 4 bytes.
  int n = 0;
  while (n < 4 && !(b[0] & (0x80 >> n))) ++n;
  if (n == 4 || n + 1 > got) return false;
  id = 0;
  for (int i = 0; i <= n; ++i) id = id << 8 | b[i];
  const int s = n + 1;
  int m = 0;
  while (m < 8 && !(b[s] & (0x80 >> m))) ++m;
  if (m == 8 || s + m + 1 > got) return false;
  // A size drops its marker bit: 0x84 gives 4, and 0x40 0x02 gives 2. All value bits set, as in
  // 0xFF, means unknown.
  std::uint64_t value = b[s] & (0xFF >> (m + 1));
  bool unknown = value == (0xFFu >> (m + 1));
  for (int i = 1; i <= m; ++i) {
    value = value << 8 | b[s + i];
    unknown = unknown && b[s + i] == 0xFF;
  }
  size = unknown || value > (std::uint64_t{1} << 56) ? -1 : static_cast<std::int64_t>(value);
  data = at + s + m + 1;
  return true;
}

bool ClusterCheck::start_walk() {
  in_.open(filename_, std::ios::binary);
  if (!in_) return false;
  std::uint32_t id = 0;
  std::int64_t size = 0, data = 0;
  if (!read_header(0, id, size, data) || id != kEbml || size < 0) return false;
  if (!read_header(data + size, id, size, data) || id != kSegment) return false;
  in_.clear();
  in_.seekg(0, std::ios::end);
  const std::int64_t file_end = in_.tellg();
  next_ = segment_data_ = data;
  // A segment of unknown size runs to the end of the file, and one cut short stops there too.
  end_ = size < 0 ? file_end : std::min(file_end, data + size);
  return true;
}

bool ClusterCheck::check(std::int64_t data, std::int64_t end) {
  std::uint32_t id = 0;
  std::int64_t size = 0, crc_data = 0;
  if (!read_header(data, id, size, crc_data) || id != kCrc32 || size != 4) return true;  // no sum to check
  const std::int64_t length = end - crc_data - 4;
  if (length < 0 || length > kMaxChecked) return true;
  buffer_.resize(static_cast<std::size_t>(length) + 4);
  in_.clear();
  // The stored sum comes first in the buffer, then the bytes it covers. An element that runs past
  // the end of the file fails this read and counts as damaged.
  if (!in_.seekg(crc_data) || !in_.read(reinterpret_cast<char*>(buffer_.data()), length + 4)) return false;
  const std::uint32_t stored = buffer_[0] | buffer_[1] << 8 | buffer_[2] << 16 | std::uint32_t{buffer_[3]} << 24;
  // av_crc does no inversion itself, so the starting value and the final one are given here.
  const std::uint32_t sum =
      av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), UINT32_MAX, buffer_.data() + 4, static_cast<std::size_t>(length)) ^
      UINT32_MAX;
  return sum == stored;
}

bool ClusterCheck::damaged(std::int64_t pos) {
  if (pos < 0) return false;
  // Walk the clusters' headers up to the one that holds `pos`; its bytes
  // are read and summed only now.
  while (next_ >= 0 && (checked_.empty() || checked_.back().end <= pos) && next_ < end_) {
    std::uint32_t id = 0;
    std::int64_t size = 0, data = 0;
    if (!read_header(next_, id, size, data) || size < 0) {
      next_ = -1;  // damaged or of unknown size: the walk ends here
      break;
    }
    if (id == kCluster) checked_.push_back({next_, data + size, Sum::unchecked});
    next_ = data + size;
  }
  // Clusters were added in file order, so the candidate is the one before the first that starts
  // after `pos`; `pos` may still lie in another element behind its end.
  const auto in = std::upper_bound(checked_.begin(), checked_.end(), pos,
                                   [](std::int64_t p, const Cluster& c) { return p < c.start; });
  if (in == checked_.begin()) return false;
  Cluster& c = *(in - 1);
  if (pos >= c.end) return false;
  if (c.sum == Sum::unchecked) {
    std::uint32_t id = 0;
    std::int64_t size = 0, data = 0;
    c.sum = read_header(c.start, id, size, data) && check(data, c.end) ? Sum::right : Sum::wrong;
  }
  return c.sum == Sum::wrong;
}

// Steps with a position of its own, so the walk over the clusters is not disturbed; without a
// segment the answer is empty.
std::string ClusterCheck::damaged_header() {
  // The headers come before the first cluster.
  for (std::int64_t at = segment_data_; at >= 0 && at < end_;) {
    std::uint32_t id = 0;
    std::int64_t size = 0, data = 0;
    if (!read_header(at, id, size, data) || size < 0 || id == kCluster) break;
    if ((id == kInfo || id == kTracks) && !check(data, data + size))
      return id == kInfo ? "segment information (Info)" : "track header (Tracks)";
    at = data + size;
  }
  return "";
}
