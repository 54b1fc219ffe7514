# A run on Normal at 120 BPM: the figure steps up out of the walker's lane before the walker
# reaches its cell, comes back down behind it once it has passed, and then walks into it.
pref SavedDifficulty int 1
call TitleClick
frame 0.0166667 90
draw 3
call StartFunction
frame 0.0166667 100
# The walker stands on 19, next to the figure; up to 12, out of its lane.
expect walkers[0].EnemyPosition 19
key up
frame 0.0166667
expect GameManager.ZokiPosition 12
frame 0.0166667 19
# The walker takes the cell the figure has left.
expect walkers[0].EnemyPosition 20
expect GameManager.NowBeatFlag 14
frame 0.0166667
expect GameManager.NowBeatFlag 14
# Into the next bar: it moves on to 21, and the figure comes back down behind it.
frame 0.0166667 31
expect GameManager.BPM 122
expect walkers[0].EnemyPosition 21
key down
frame 0.0166667
expect GameManager.ZokiPosition 20
expect GameManager.NowBeatFlag 2
# It moves on to 22; the figure follows to 21, next to it, and runs no risk.
frame 0.0166667 33
expect walkers[0].EnemyPosition 22
key left
frame 0.0166667
expect GameManager.ZokiPosition 21
expect GameManager.NowBeatFlag 7
# Onto the walker's cell: the run ends in the next frame, in the bar at 122.
key left
frame 0.0166667
expect GameManager.ZokiPosition 22
frame 0.0166667
expect GameManager.NowBeatFlag 0
draw 21
frame 0.0166667 70
expect objects.GameoverGroup.active true
expect prefs.HighScore_Normal 122
print
