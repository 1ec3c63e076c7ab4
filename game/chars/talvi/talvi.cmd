; Talvi Roan's commands. Each [Command] names a button sequence; the states
; test it with the "command" trigger. Directions: F forwards, B back, U up,
; D down (DF, DB, UF, UB the diagonals); buttons a b c (kicks), x y z
; (punches), s (start). Prefixes: "/" held, "~" released, "$" any direction
; that contains it, ">" nothing else in between.

[Remap]
x = x
y = y
z = z
a = a
b = b
c = c
s = s

[Defaults]
; Ticks allowed to enter a command, and ticks it stays "performed".
command.time = 15
command.buffer.time = 1

;-| Super move |--------------------------------------------------------------
[Command]
name = "Tempest"
command = ~D, DF, F, D, DF, F, x
time = 30

[Command]
name = "Tempest"
command = ~D, DF, F, D, DF, F, y
time = 30

;-| Special moves |-----------------------------------------------------------
; Gale Palm: down, down-forwards, forwards and a punch throws the orb.
[Command]
name = "GalePalm"
command = ~D, DF, F, x

[Command]
name = "GalePalm"
command = ~D, DF, F, y

; Kite Call: down, down-back, back and a kick sends the kite spirit.
[Command]
name = "KiteCall"
command = ~D, DB, B, a

[Command]
name = "KiteCall"
command = ~D, DB, B, b

;-| Dashes |------------------------------------------------------------------
[Command]
name = "FF"
command = F, F
time = 10

[Command]
name = "BB"
command = B, B
time = 10

;-| Throw and recovery |------------------------------------------------------
[Command]
name = "throw"
command = /F, y
time = 1

[Command]
name = "throw"
command = /B, y
time = 1

; Getting out of a fall: two punches together.
[Command]
name = "recovery"
command = x+y
time = 1

;-| Buttons |-----------------------------------------------------------------
[Command]
name = "x"
command = x
time = 1

[Command]
name = "y"
command = y
time = 1

[Command]
name = "z"
command = z
time = 1

[Command]
name = "a"
command = a
time = 1

[Command]
name = "b"
command = b
time = 1

[Command]
name = "c"
command = c
time = 1

[Command]
name = "s"
command = s
time = 1

;-| Held directions (the common states read these) |--------------------------
[Command]
name = "holdfwd"
command = /$F
time = 1

[Command]
name = "holdback"
command = /$B
time = 1

[Command]
name = "holdup"
command = /$U
time = 1

[Command]
name = "holddown"
command = /$D
time = 1

;-----------------------------------------------------------------------------
; State -1 runs every tick: it turns performed commands into moves when the
; character may act (control, the right state type). Stronger moves come
; first, so a super wins over the special move hidden inside it.
[Statedef -1]

[State -1, Tempest Lantern]
type = ChangeState
triggerall = command = "Tempest"
triggerall = power >= 1000
trigger1 = statetype != A && ctrl
trigger2 = (stateno = 200 || stateno = 210 || stateno = 400 || stateno = 410) && movecontact
value = 3000

[State -1, Gale Palm]
type = ChangeState
triggerall = command = "GalePalm"
triggerall = numproj = 0
trigger1 = statetype != A && ctrl
trigger2 = (stateno = 200 || stateno = 210 || stateno = 400 || stateno = 410) && movecontact
value = 1000

[State -1, Kite Call]
type = ChangeState
triggerall = command = "KiteCall"
triggerall = numhelper(1110) = 0
trigger1 = statetype != A && ctrl
value = 1100

[State -1, run]
type = ChangeState
trigger1 = command = "FF" && statetype = S && ctrl
value = 100

[State -1, hop back]
type = ChangeState
trigger1 = command = "BB" && statetype = S && ctrl
value = 105

[State -1, throw]
type = ChangeState
triggerall = command = "throw" && statetype = S && ctrl
trigger1 = p2bodydist x < 8 && p2statetype != A && p2movetype != H
value = 800

[State -1, taunt]
type = ChangeState
trigger1 = command = "s" && statetype = S && ctrl
value = 195

; Standing attacks. A light attack that connects can be chained into itself
; or a stronger one.
[State -1, standing light punch]
type = ChangeState
triggerall = command = "x" && command != "holddown" && statetype = S
trigger1 = ctrl
trigger2 = stateno = 200 && movecontact && time > 4
value = 200

[State -1, standing medium punch]
type = ChangeState
triggerall = command = "y" && command != "holddown" && statetype = S
trigger1 = ctrl
trigger2 = (stateno = 200 || stateno = 230) && movecontact
value = 210

[State -1, standing strong punch]
type = ChangeState
triggerall = command = "z" && command != "holddown" && statetype = S
trigger1 = ctrl
trigger2 = (stateno = 210 || stateno = 240) && movecontact
value = 220

[State -1, standing light kick]
type = ChangeState
triggerall = command = "a" && command != "holddown" && statetype = S
trigger1 = ctrl
trigger2 = stateno = 200 && movecontact
value = 230

[State -1, standing medium kick]
type = ChangeState
triggerall = command = "b" && command != "holddown" && statetype = S
trigger1 = ctrl
trigger2 = (stateno = 200 || stateno = 230) && movecontact
value = 240

[State -1, standing strong kick]
type = ChangeState
triggerall = command = "c" && command != "holddown" && statetype = S
trigger1 = ctrl
trigger2 = (stateno = 210 || stateno = 240) && movecontact
value = 250

; Crouching attacks.
[State -1, crouching light punch]
type = ChangeState
triggerall = command = "x" && command = "holddown"
trigger1 = statetype = C && ctrl
trigger2 = stateno = 400 && movecontact && time > 4
value = 400

[State -1, crouching medium punch]
type = ChangeState
triggerall = command = "y" && command = "holddown"
trigger1 = statetype = C && ctrl
trigger2 = (stateno = 400 || stateno = 430) && movecontact
value = 410

[State -1, crouching strong punch]
type = ChangeState
triggerall = command = "z" && command = "holddown"
trigger1 = statetype = C && ctrl
trigger2 = (stateno = 410 || stateno = 440) && movecontact
value = 420

[State -1, crouching light kick]
type = ChangeState
triggerall = command = "a" && command = "holddown"
trigger1 = statetype = C && ctrl
trigger2 = stateno = 400 && movecontact
value = 430

[State -1, crouching medium kick]
type = ChangeState
triggerall = command = "b" && command = "holddown"
trigger1 = statetype = C && ctrl
trigger2 = (stateno = 400 || stateno = 430) && movecontact
value = 440

[State -1, crouching strong kick]
type = ChangeState
triggerall = command = "c" && command = "holddown"
trigger1 = statetype = C && ctrl
trigger2 = (stateno = 410 || stateno = 440) && movecontact
value = 450

; Jumping attacks.
[State -1, jumping light punch]
type = ChangeState
trigger1 = command = "x" && statetype = A && ctrl
value = 600

[State -1, jumping medium punch]
type = ChangeState
trigger1 = command = "y" && statetype = A && ctrl
value = 610

[State -1, jumping strong punch]
type = ChangeState
trigger1 = command = "z" && statetype = A && ctrl
value = 620

[State -1, jumping light kick]
type = ChangeState
trigger1 = command = "a" && statetype = A && ctrl
value = 630

[State -1, jumping medium kick]
type = ChangeState
trigger1 = command = "b" && statetype = A && ctrl
value = 640

[State -1, jumping strong kick]
type = ChangeState
trigger1 = command = "c" && statetype = A && ctrl
value = 650
