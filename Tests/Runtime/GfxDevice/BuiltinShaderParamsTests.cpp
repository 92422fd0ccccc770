/*
 * Checks the name tables that map built-in shader parameter names to indices, and the value store
 * addressed by those indices. The first test initializes the tables, then checks their order and
 * sizes, the lookups in both directions and the array names. The second looks up names without
 * initializing them itself, then reads a freshly constructed value store.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

TEST(BuiltinShaderParams, TablesAreSortedAndFindEveryNameAndAlias)
{
    InitializeBuiltinShaderParamNames();
    // Names per table. The first number of a sum is the count of distinct indices, as the
    // out-of-range checks on 6, 19 and 110 below show; what is added are further names for the
    // same indices.
    const int expectedSizes[kBuiltinTableCount] = {6 + 2, 19 + 10 + 7, 22, 110 + 16};
    for (int t = 0; t < kBuiltinTableCount; ++t)
    {
        int count = 0;
        const BuiltinParamNameEntry* table = GetBuiltinParamLookupTable(BuiltinParamTable(t), &count);
        EXPECT_EQ(count, expectedSizes[t]) << "table " << t;
        // Strictly less also rules out duplicate names, which a plain sorted check would let
        // through.
        for (int i = 1; i < count; ++i)
            EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0) << table[i].name;
    }
    struct Case
    {
        const char* name;
        bool (*lookup)(const char*, int*);
        int index;
    };
    // Several rows reach one index by two names: zelta_LightAtten3 and glstate_light3_attenuation
    // both give 27. Array elements are consecutive, so _World2Shadow is 6 and _World2Shadow3 is 6
    // + 3 = 9.
    const Case cases[] = {
        {"glstate_matrix_mvp", IsShaderInstanceMatrixParam, 0},
        {"glstate_matrix_invtrans_modelview0", IsShaderInstanceMatrixParam, 5},
        {"_Object2World", IsShaderInstanceMatrixParam, 2},
        {"_World2Object", IsShaderInstanceMatrixParam, 3},
        {"zelta_LightColor0", IsVectorBuiltinParam, 0},
        {"zelta_LightPosition7", IsVectorBuiltinParam, 15},
        {"zelta_LightAtten3", IsVectorBuiltinParam, 27},
        {"zelta_VertexLightParams", IsVectorBuiltinParam, 32},
        {"zelta_LightmapFade", IsVectorBuiltinParam, 44},
        {"_ShadowOffsets3", IsVectorBuiltinParam, 48},
        {"zelta_ShadowSplitSpheres0", IsVectorBuiltinParam, 53},
        {"zelta_CameraWorldClipPlanes5", IsVectorBuiltinParam, 90},
        {"zelta_StereoEyeIndex", IsVectorBuiltinParam, 109},
        {"glstate_light2_diffuse", IsVectorBuiltinParam, 2},
        {"glstate_light1_position", IsVectorBuiltinParam, 9},
        {"glstate_light3_attenuation", IsVectorBuiltinParam, 27},
        {"glstate_light0_spotDirection", IsVectorBuiltinParam, 16},
        {"glstate_matrix_projection", IsMatrixBuiltinParam, 0},
        {"zelta_ProbeVolumeWorldToObject", IsMatrixBuiltinParam, 18},
        {"_World2Shadow", IsMatrixBuiltinParam, 6},
        {"_World2Shadow3", IsMatrixBuiltinParam, 9},
        {"zelta_World2Shadow1", IsMatrixBuiltinParam, 7},
        {"_LightMatrix0", IsMatrixBuiltinParam, 15},
        {"_ProjectorClip", IsMatrixBuiltinParam, 13},
        {"_CameraToWorld", IsMatrixBuiltinParam, 5},
        {"white", IsTexEnvBuiltinParam, 0},
        {"zelta_ProbeVolumeSH", IsTexEnvBuiltinParam, 21},
    };
    for (const Case& c : cases)
    {
        // Starts at an index no row expects, so a lookup that succeeds without writing its result
        // is noticed.
        int index = -1;
        EXPECT_TRUE(c.lookup(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    // A bare array name is no parameter by itself; only its numbered elements are looked up. The
    // array-name test is the reverse and rejects the numbered form.
    EXPECT_FALSE(IsVectorBuiltinParam("zelta_LightPosition"));
    EXPECT_TRUE(IsBuiltinArrayName("zelta_LightPosition"));
    EXPECT_FALSE(IsBuiltinArrayName("zelta_LightPosition0"));
    EXPECT_TRUE(IsBuiltinArrayName("zelta_WorldToShadow"));
    EXPECT_FALSE(IsMatrixBuiltinParam("glstate_matrix_mvp"));
    // Each index range is checked at its edge: 109 is the last vector, and 110 gives the
    // placeholder name, as a negative index does.
    EXPECT_STREQ(GetBuiltinVectorParamName(109), "zelta_StereoEyeIndex");
    EXPECT_STREQ(GetBuiltinVectorParamName(110), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixParamName(19), "<noninit>");
    EXPECT_STREQ(GetShaderInstanceMatrixParamName(6), "<noninit>");
    EXPECT_STREQ(GetBuiltinTexEnvParamName(-1), "<noninit>");
}

TEST(BuiltinShaderParams, ArraySizesAndInitialValues)
{
    int index = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("zelta_LightColor0", &index));
    // Asked with the index of element 0, the size is that of the whole array.
    EXPECT_EQ(GetBuiltinVectorParamArraySize(index), 8);
    ASSERT_TRUE(IsVectorBuiltinParam("_Time", &index));
    EXPECT_EQ(GetBuiltinVectorParamArraySize(index), 1);
    ASSERT_TRUE(IsMatrixBuiltinParam("zelta_WorldToShadow0", &index));
    EXPECT_EQ(GetBuiltinMatrixParamArraySize(index), 4);

    BuiltinShaderParamValues values;
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        const Vector4f& v = values.GetVectorParam(i);
        // Vectors 8 to 15 are the light positions, as zelta_LightPosition7 at 15 shows; they start
        // as (1, 0, 0, 0) and the other vectors as zero.
        EXPECT_EQ(v.x, i >= 8 && i < 16 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(v.y + v.z + v.w, 0.0f) << i;
    }
    for (int i = 0; i < kShaderMatCount; ++i)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(values.GetMatrixParam(i)[e], 0.0f);
}
