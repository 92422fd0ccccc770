#pragma once
// Where scripts join the frame: the behaviour managers in the player loop's behaviour steps, script
// execution order in the awake queue, and the managed start-up methods.
void InstallScriptingPlayerLoopSteps();
void RemoveScriptingPlayerLoopSteps();
