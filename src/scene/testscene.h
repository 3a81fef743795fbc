// The test scene, reached from the title with T.
#pragma once

void TestLoad(void);
void TestInit(void);
void TestMain(void);
void SceneExit(void);
