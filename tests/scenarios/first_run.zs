# A run at 120 on Normal: the first walker (kind 1) comes down the middle lane, meets the figure
# on cell 20 at step 12 of the first bar, and the result saves 121. The retry skips the title.
draw 50
frame 0.0166667 30
call TitleClick
frame 0.0166667 120
# Attend draws lane 3; the game over draws 21: the result at once.
draw 3 21
call StartFunction
expect GameManager.NowBeatFlag 1
expect GameManager.EnemyActive[0] 1
expect objects.ArrowGroup_R.active true
frame 0.0166667 150
expect GameManager.NowBeatFlag 9
expect GameManager.BPM 121
expect objects.BPMText.text "121"
frame 0.0166667 60
expect GameManager.NowBeatFlag 0
expect GameManager.Score 120
expect objects.Zoki.rotation[2] 60
expect objects.ZokiImage.sprite ZokiGameover
frame 0.0166667 60
expect objects.GameoverGroup.active true
expect objects.ArrowGroup_R.active false
expect prefs.HighScore_Normal 121
expect objects.HighScoreText.text "HIGHSCORE\n121"
click RetryButton
frame 0.0166667 1
expect prefs.RetryFlag 0
expect GameManager.TitleCallFlag 1
expect objects.Title.active false
expect objects.Zoki.position[0] -2.16
expect GameManager.ZokiPosition 20
expect GameManager.HighScore_Normal 121
