# A run on Normal at 120 BPM with its single walker sent down the figure's lane: it enters on
# cell 17 at the first bar start, steps on sixteenths 0, 4, 8 and 12, and its fourth move lands
# on the figure's cell 20, which ends the run in the next frame.
pref SavedDifficulty int 1
call TitleClick
frame 0.0166667 90
# Attend's lane for the walker's entry.
draw 3
call StartFunction
expect GameManager.NowBeatFlag 1
expect walkers[0].kind 1
expect walkers[0].EnemyPosition 0
expect walkers[0].alpha 0
frame 0.0166667 30
# The first bar start: the walker enters at once.
expect GameManager.NowBeatFlag 2
expect GameManager.BPM 121
expect GameManager.EnemyPositionActive [0, 0, 1, 0, 0]
expect walkers[0].EnemyPosition 17
expect walkers[0].alpha 255
frame 0.0166667 60
expect walkers[0].EnemyPosition 19
expect GameManager.NowBeatFlag 10
# Three sixteenths on the neighbouring cell: no contact.
frame 0.0166667 29
expect GameManager.NowBeatFlag 13
expect walkers[0].EnemyPosition 19
frame 0.0166667
expect walkers[0].EnemyPosition 20
expect GameManager.NowBeatFlag 14
frame 0.0166667
expect GameManager.NowBeatFlag 0
expect GameManager.ZokiPosition 20
# After the contact: no move, and the result a second later (a draw above 20: no advert).
key up
draw 21
frame 0.0166667 70
expect GameManager.ZokiPosition 20
expect walkers[0].EnemyPosition 20
expect objects.GameoverGroup.active true
expect prefs.HighScore_Normal 121
print
