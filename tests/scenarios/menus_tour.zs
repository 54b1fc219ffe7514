# The menus on a fresh install, from the title to a run and back: the settings panel and its
# slider, a credit link and a sample voice, the hand layouts, a refused and an offered choice,
# a run on the left hand, the retry that keeps the layout and the volume.
frame 0.0166667 10

# Settings, from the title: the slider starts at 0.3; moved to 0.8 it sets the next sound's
# volume at once, and closing the panel saves it.
click SettingButton
frame 0.0166667 1
expect objects.SettingPanel.active true
expect GameManager.AudioVolume 0.3
slide m_Slider 0.8
expect GameManager.AudioVolume 0.8
expect GameManager.SavedVolume 0.3
click TestVolumeButton
frame 0.0166667 1
click SettingCloseButton
frame 0.0166667 1
expect objects.SettingPanel.active false
expect GameManager.SavedVolume 0.8
expect prefs.SavedVolume 0.8

# Credits: the illustrator's link goes to the browser; the maker's sample voice, draw 2, is cue 26.
click CreditButton
frame 0.0166667 1
expect objects.CreditPanel.active true
click CreditTavrinLink
frame 0.0166667 1
draw 2
click CreditOrvaneSound
frame 0.0166667 1
click CreditCloseButton
frame 0.0166667 1
expect objects.CreditPanel.active false

# Off the title to the start screen.
click TitleImage
frame 0.0166667 120
expect GameManager.TitleCallFlag 1
expect prefs.Control 0
expect objects.RightHandImage.color[3] 255

# The left-hand layout: the play area to the right, the buttons to the left, stored at once.
click LeftHandImage
frame 0.0166667 1
expect GameManager.Control 1
expect prefs.Control 1
expect objects.LeftHandImage.color[3] 255
expect objects.RightHandImage.color[3] 127
expect objects.BothHandImage.color[3] 127
expect objects.GameGroup.position[0] 2.66
expect objects.TweetButton.position[0] -6.2
expect objects.BPM140obj.position[0] -7.6266665
expect objects.BPM140obj.position[1] -1.2333333
expect objects.Hardobj.position[0] -5.0666666
expect objects.Hardobj.position[1] -2.6866667

# Hard is locked on a fresh install: refused (cue 19), nothing changes.
click HardImage
frame 0.0166667 1
expect GameManager.Difficulty 1
expect objects.HardImage.sprite Hard_Lock
expect objects.AskPanel.active false

# Easy can be opened by an advert: the ask panel; "no" closes it and keeps the offer's code.
click EasyImage
frame 0.0166667 1
expect objects.AskPanel.active true
expect GameManager.RewardNumber 1
expect GameManager.Difficulty 1
click AskNoButton
frame 0.0166667 1
expect objects.AskPanel.active false
expect GameManager.RewardNumber 1

# 140 is locked on Normal: its sound answer refuses and the tempo stays.
click BPM140
frame 0.0166667 1
expect GameManager.BPM 120
expect objects.BPM140.sprite BPM140_Lock

# A run on the left hand. The first walker takes lane 3 (draw 3) and the game over shows the
# result at once (draw 21). The left arrows move the figure up and back before the walker comes.
draw 3 21
click StartButton
frame 0.0166667 1
expect GameManager.NowBeatFlag 1
expect objects.ArrowGroup_L.active true
expect objects.ArrowGroup_R.active false
expect objects.ArrowGroup_B.active false
click UpButton_L
frame 0.0166667 1
expect GameManager.ZokiPosition 12
# A right-hand arrow's place is empty in this layout.
click RightButton_R
frame 0.0166667 1
expect GameManager.ZokiPosition 12
click DownButton_L
frame 0.0166667 1
expect GameManager.ZokiPosition 20
frame 0.0166667 240
expect GameManager.NowBeatFlag 0
expect objects.ArrowGroup_L.active true
frame 0.0166667 60
expect objects.GameoverGroup.active true
expect objects.ArrowGroup_L.active false
expect prefs.HighScore_Normal 121

# The retry skips the title; the layout and the volume come back from the store.
click RetryButton
frame 0.0166667 1
expect GameManager.TitleCallFlag 1
expect GameManager.Control 1
expect objects.GameGroup.position[0] 2.66
expect objects.LeftHandImage.color[3] 255
expect GameManager.AudioVolume 0.8
expect GameManager.RewardNumber 0
