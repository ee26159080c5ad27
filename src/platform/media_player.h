// TMediaPlayer: plays a video file into a display panel, as the window toolkit's media player
// drives an MCI video device. A decoder thread reads frames ahead (scaled to the panel's size);
// a timer of the message loop shows each one when it is due, so the GUI thread never waits on
// the file. The sound track, if any, plays through the sound output (sound_output.h) when that is
// initialised, from the moment it is decoded, at the video's position; otherwise the video is silent.
//
// Notifications follow the MCI device's rules. While Notify is set, each command asks for one
// when it completes: Open, Stop and Close at once, Play when the video ends (nvSuccessful), when
// a later Play supersedes it (nvSuperseded) or when Stop or Close cuts it short (nvAborted).
// They arrive later, from the message loop (never inside the command), one OnNotify call each,
// with NotifyValue telling how the command ended. Notify stays as set until it is changed.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/point.h"

namespace kv {

class TPanel;
struct TFSoundSample;

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

class TMediaPlayer : public TComponent {
  KV_CLASS(TMediaPlayer)
public:
  explicit TMediaPlayer(TComponent* owner = nullptr);
  // Closes the file (no notification) and drops the notifications still on their way.
  ~TMediaPlayer() override;

  // The file Open opens: a path of this system, used as given.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
  // The panel the pictures show in; nullptr plays without showing.
  TPanel* Display() const { return display_; }
  void SetDisplay(TPanel* display);
  bool Notify() const { return notify_; }
  void SetNotify(bool notify) { notify_ = notify; }
  // How the command of the notification being delivered ended.
  TMPNotifyValues NotifyValue() const { return notifyValue_; }
  TMPModes Mode() const;
  // Where the video shows in Display: after Open, (0, 0) and the video's own size; empty before.
  TRect DisplayRect() const;
  // Milliseconds played of the open video.
  int Position() const;

  // Opens FileName (closing the file that was open, without notifications) and shows its first
  // frame in Display. Raises EMCIDeviceError naming the file and the reason when it cannot be
  // opened or decoded; the player is closed then.
  void Open();
  // Plays from the current position; from the start when the video had ended. Raises
  // EMCIDeviceError when no file is open.
  void Play();
  // Holds the video at its current position.
  void Stop();
  // Stops the decoder and releases the file; nothing happens without an open file.
  void Close();

  std::function<void(TMediaPlayer* sender)> OnNotify;

  void Notification(TComponent* component, TOperation operation) override;

private:
  struct TPlayback;
  using TClock = std::chrono::steady_clock;

  void Load(std::string fileName);
  void ShowDueFrames();
  void StartSoundTrack();
  void StopSoundTrack();
  void EndPlay(TMPNotifyValues value);
  void PostNotify(TMPNotifyValues value);
  void DeliverNotifications();
  static void Tick(void* data);
  static void Deliver(void* data);
  double PlayedSeconds() const;

  std::string fileName_;
  TPanel* display_ = nullptr;
  bool notify_ = false;
  TMPNotifyValues notifyValue_ = nvSuccessful;
  std::unique_ptr<TPlayback> playback_;  // the open file with its decoder thread
  bool playing_ = false;
  bool playNotify_ = false;              // the running Play asked for a notification
  TClock::time_point playStart_;         // when position 0 was (or would have been) shown
  double position_ = 0;                  // seconds played when not playing
  std::deque<TMPNotifyValues> pending_;  // notifications not delivered yet
  TFSoundSample* soundSample_ = nullptr;  // the sound track of the running play
  bool soundTried_ = false;              // the running play has started its sound (or could not)
};

}  // namespace kv
