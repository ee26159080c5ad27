// The media player: a decoder thread per open file, a message-loop timer that shows due frames,
// and notifications queued for the message loop.
#include "platform/media_player.h"

#include <FL/Fl.H>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/panel.h"
#include "platform/sound_output.h"
#include "platform/sound_track.h"
#include "platform/video_file.h"

namespace kv {

KV_REGISTER_CLASS(TMediaPlayer, TComponent)

namespace {
constexpr double kTickSeconds = 0.01;  // how often the message loop looks for a due frame
constexpr size_t kFramesAhead = 3;     // frames the decoder keeps ready
}  // namespace

// An open file: its first frame decoded at once, the rest by a thread started with the first Play,
// which stays at most kFramesAhead frames ahead of the screen; its sound track decoded whole by a
// thread of its own.
struct TMediaPlayer::TPlayback {
  explicit TPlayback(const std::string& fileName) : file(fileName) {
    soundThread = std::thread([this] {
      TSoundTrack decoded;
      try {
        DecodeSoundTrack(file.FileName(), cancelSound, decoded);
      } catch (const std::exception& error) {  // no memory for the track: the video plays silent
        decoded = {};
        std::fprintf(stderr, "\"%s\": its sound track is not played: %s\n", file.FileName().c_str(), error.what());
      }
      std::lock_guard lock(mutex);
      track = std::move(decoded);
      trackReady = true;
    });
  }
  ~TPlayback() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    cancelSound = true;
    wake.notify_all();
    if (thread.joinable()) thread.join();
    soundThread.join();
  }

  // The first frame, at the video's own size (the display may not have its size yet).
  TVideoFrame FirstFrame() {
    TVideoFrame frame;
    file.NextFrame(frame);
    endTime = frame.Time + file.FrameDuration();
    return frame;
  }
  void Start() {
    if (!thread.joinable()) thread = std::thread([this] { Decode(); });
  }
  void Decode() {
    for (;;) {
      int width = 0, height = 0;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stop || frames.size() < kFramesAhead; });
        if (stop) return;
        width = targetWidth, height = targetHeight;
      }
      TVideoFrame frame;
      bool more = false;
      try {
        more = file.NextFrame(frame, width, height);
      } catch (const std::exception& error) {  // no memory for the frame: the video ends here
        std::fprintf(stderr, "\"%s\": %s\n", file.FileName().c_str(), error.what());
      }
      std::lock_guard lock(mutex);
      if (!more) {
        ended = true;
        return;
      }
      endTime = frame.Time + file.FrameDuration();
      frames.push_back(std::move(frame));
    }
  }
  void SetTargetSize(int width, int height) {
    std::lock_guard lock(mutex);
    targetWidth = width, targetHeight = height;
  }
  // The latest frame due at `time` into `out`; false when none is due.
  bool TakeDue(double time, TVideoFrame& out) {
    bool taken = false;
    {
      std::lock_guard lock(mutex);
      while (!frames.empty() && frames.front().Time <= time) {
        out = std::move(frames.front());
        frames.pop_front();
        taken = true;
      }
    }
    if (taken) wake.notify_all();
    return taken;
  }
  // True once the last frame has had its time.
  bool Finished(double time) {
    std::lock_guard lock(mutex);
    return ended && frames.empty() && time >= endTime;
  }
  double EndTime() {
    std::lock_guard lock(mutex);
    return endTime;
  }
  bool SoundTrackReady() {
    std::lock_guard lock(mutex);
    return trackReady;
  }
  // The sound track from `seconds` on as a WAV file; empty when there is none or nothing is left.
  std::string SoundTrackFrom(double seconds) {
    std::lock_guard lock(mutex);
    return SoundTrackWav(track, seconds);
  }

  TVideoFile file;  // the decoder thread's alone once it runs
  std::thread thread, soundThread;
  std::atomic<bool> cancelSound{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<TVideoFrame> frames;
  bool stop = false, ended = false;
  int targetWidth = 0, targetHeight = 0;
  double endTime = 0;  // when the last decoded frame stops showing
  TSoundTrack track;
  bool trackReady = false;
};

TMediaPlayer::TMediaPlayer(TComponent* owner) : TComponent(owner) {}

TMediaPlayer::~TMediaPlayer() {
  Fl::remove_timeout(&Tick, this);
  Fl::remove_timeout(&Deliver, this);
  StopSoundTrack();
  playback_.reset();
}

void TMediaPlayer::SetDisplay(TPanel* display) {
  if (display_) display_->RemoveFreeNotification(this);
  display_ = display;
  if (display_) display_->FreeNotification(this);
}

void TMediaPlayer::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == display_) display_ = nullptr;
  TComponent::Notification(component, operation);
}

TMPModes TMediaPlayer::Mode() const {
  if (!playback_) return mpNotReady;
  return playing_ ? mpPlaying : mpStopped;
}

TRect TMediaPlayer::DisplayRect() const {
  if (!playback_) return {};
  return {0, 0, playback_->file.Width(), playback_->file.Height()};
}

double TMediaPlayer::PlayedSeconds() const {
  if (!playing_) return position_;
  return std::chrono::duration<double>(TClock::now() - playStart_).count();
}

int TMediaPlayer::Position() const { return int(std::lround(PlayedSeconds() * 1000)); }

void TMediaPlayer::Open() {
  // The old file goes quietly: a notification of it arriving now would count for the new one.
  Fl::remove_timeout(&Tick, this);
  StopSoundTrack();
  playing_ = playNotify_ = false;
  pending_.clear();
  playback_.reset();
  Load(fileName_);
  if (notify_) PostNotify(nvSuccessful);
}

// A fresh playback of the file, at its start, with its first frame on the display.
void TMediaPlayer::Load(std::string fileName) {
  position_ = 0;
  playback_ = std::make_unique<TPlayback>(fileName);
  TVideoFrame first = playback_->FirstFrame();
  if (display_) display_->ShowPicture(std::move(first));
}

void TMediaPlayer::Play() {
  if (!playback_) throw EMCIDeviceError("Cannot play: no media file is open");
  if (playing_) {
    if (playNotify_) PostNotify(nvSuperseded);
  } else {
    // At the end: the file starts again from its first frame.
    if (playback_->Finished(position_)) Load(playback_->file.FileName());
    playing_ = true;
    soundTried_ = false;
    playStart_ = TClock::now() - std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(position_));
  }
  playNotify_ = notify_;
  if (display_) playback_->SetTargetSize(display_->Width(), display_->Height());
  playback_->Start();
  StartSoundTrack();
  if (!Fl::has_timeout(&Tick, this)) Fl::add_timeout(kTickSeconds, &Tick, this);
}

void TMediaPlayer::Stop() {
  if (!playback_) return;
  if (playing_) EndPlay(nvAborted);
  if (notify_) PostNotify(nvSuccessful);
}

void TMediaPlayer::Close() {
  if (!playback_) return;
  if (playing_) EndPlay(nvAborted);
  playback_.reset();
  position_ = 0;
  if (display_) display_->ShowPicture({});
  if (notify_) PostNotify(nvSuccessful);
}

// The running Play ends: the clock holds, and its notification goes out.
void TMediaPlayer::EndPlay(TMPNotifyValues value) {
  position_ = PlayedSeconds();
  playing_ = false;
  Fl::remove_timeout(&Tick, this);
  StopSoundTrack();
  if (playNotify_) PostNotify(value);
  playNotify_ = false;
}

// Once per play, as soon as the track is decoded: the sound from the current position on, through
// the sound output (silent when it is not initialised).
void TMediaPlayer::StartSoundTrack() {
  if (!playing_ || soundTried_ || !playback_->SoundTrackReady()) return;
  soundTried_ = true;
  const std::string wav = playback_->SoundTrackFrom(PlayedSeconds());
  if (wav.empty()) return;
  soundSample_ = FSOUND_Sample_Load(FSOUND_FREE, wav.data(), FSOUND_LOADMEMORY | FSOUND_LOOP_OFF, 0, int(wav.size()));
  if (soundSample_ && FSOUND_PlaySound(FSOUND_FREE, soundSample_) < 0) StopSoundTrack();
}

void TMediaPlayer::StopSoundTrack() {
  FSOUND_Sample_Free(soundSample_);  // stops its channel
  soundSample_ = nullptr;
}

void TMediaPlayer::ShowDueFrames() {
  const double time = PlayedSeconds();
  if (display_) playback_->SetTargetSize(display_->Width(), display_->Height());
  TVideoFrame frame;
  if (playback_->TakeDue(time, frame) && display_) display_->ShowPicture(std::move(frame));
  if (playback_->Finished(time)) {
    EndPlay(nvSuccessful);
    position_ = playback_->EndTime();
  }
}

void TMediaPlayer::Tick(void* data) {
  auto* player = static_cast<TMediaPlayer*>(data);
  player->ShowDueFrames();
  player->StartSoundTrack();
  if (player->playing_) Fl::repeat_timeout(kTickSeconds, &Tick, data);
}

void TMediaPlayer::PostNotify(TMPNotifyValues value) {
  pending_.push_back(value);
  if (!Fl::has_timeout(&Deliver, this)) Fl::add_timeout(0, &Deliver, this);
}

void TMediaPlayer::Deliver(void* data) { static_cast<TMediaPlayer*>(data)->DeliverNotifications(); }

// Every waiting notification, including those the handlers' own commands add.
void TMediaPlayer::DeliverNotifications() {
  while (!pending_.empty()) {
    notifyValue_ = pending_.front();
    pending_.pop_front();
    if (!OnNotify) continue;
    // An error of the handler must not unwind through the toolkit's C code.
    try {
      OnNotify(this);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
    }
  }
}

}  // namespace kv
