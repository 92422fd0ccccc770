#include "Platform/TVHost/TVHostDelivery.h"

bool TVHostDeliverEvent(const TVHostEventRecord&)
{
    return false;
}
